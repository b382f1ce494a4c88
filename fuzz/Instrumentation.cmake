# Compiler flags of the fuzz build (clang only): every library is built with libFuzzer's coverage
# hooks, AddressSanitizer and UndefinedBehaviorSanitizer; only the fuzz targets link libFuzzer's
# main (fuzz/CMakeLists.txt). Undefined behaviour aborts, so libFuzzer keeps the input.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz build needs clang (CXX=clang++-16), not ${CMAKE_CXX_COMPILER_ID}")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
# Speed is not what this build is for. The sanitizers' checks keep some loops that ask for SIMD
# from being vectorized, and clang ignores the kernels' gcc-only tuning (optimize pragmas, a
# preferred vector width in target attributes); the gcc build still warns of anything else.
# The kernels combine lane conditions with & and | on purpose: branch-free, they vectorize.
# After the project's warnings, which turn some of these on.
list(APPEND VELLOMARINE_WARNINGS -Wno-pass-failed -Wno-unknown-pragmas -Wno-ignored-attributes
     -Wno-bitwise-instead-of-logical)

# Debian's libstdc++ 12 declares std::expected only when __cpp_concepts reports C++20's final
# value, which clang 16 does not; its concepts support is complete enough for <expected>.
add_compile_options(-D__cpp_concepts=202002L -Wno-builtin-macro-redefined -Wno-macro-redefined)

# LibRaw's pkg-config file links with -fopenmp, which makes clang link its own OpenMP runtime
# (absent here); the library already names the one it was built against (gcc's libgomp).
get_target_property(libraw_link_options PkgConfig::LIBRAW INTERFACE_LINK_OPTIONS)
if(libraw_link_options)
  list(REMOVE_ITEM libraw_link_options -fopenmp)
  set_target_properties(PkgConfig::LIBRAW PROPERTIES INTERFACE_LINK_OPTIONS "${libraw_link_options}")
endif()
