# Every outside library the program uses, found once here so that subsystems only link targets.
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets OpenGLWidgets Network Svg Test DBus)
# Qt's test library without the source and build folders it defines for QFINDTESTDATA, which
# nothing here uses: absolute paths on the command line differ in every checkout, so a clone in
# another folder (CI's) would share no ccache results for the files that link it.
add_library(qt_test INTERFACE)
target_link_libraries(qt_test INTERFACE $<LINK_ONLY:Qt6::Test> Qt6::Core)
target_include_directories(qt_test SYSTEM INTERFACE
  $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(qt_test INTERFACE QT_TESTLIB_LIB)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(simdjson 3.0 REQUIRED)
find_package(TBB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)

if(VELLOMARINE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VELLOMARINE_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
