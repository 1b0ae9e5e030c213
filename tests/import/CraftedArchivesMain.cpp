// Writes every crafted package archive (tests/common/CraftedArchives.h) into the folder it is
// given, one file each, for a test that runs two importers on them.

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/common/CraftedArchives.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: crafted_archives FOLDER\n", stderr);
        return 2;
    }
    for (const crafted::Archive& archive : crafted::Archives(true)) {
        std::ofstream out(std::string(argv[1]) + "/" + archive.name, std::ios::binary);
        out.write(archive.bytes.data(), static_cast<std::streamsize>(archive.bytes.size()));
        if (!out) {
            std::perror(archive.name.c_str());
            return 1;
        }
    }
    return 0;
}
