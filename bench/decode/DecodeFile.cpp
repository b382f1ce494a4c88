// Decodes each file named on the command line at full size and prints one line per file: its
// decoded size, or why it was refused. Exits 0 when every file was answered, decoded or refused.
#include "pipeline/engine/Texture.h"
#include "pipeline/io/ImageDecoder.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: decode_file FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const auto image = pipeline::io::decodeImageFile(argv[i], {});
        if (image)
            std::printf("%s: %dx%d\n", argv[i], image->texture->width(), image->texture->height());
        else
            std::printf("%s: refused: %s\n", argv[i], image.error().detail.c_str());
    }
    return 0;
}
