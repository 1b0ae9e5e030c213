// A program that needs zlib1.dll, for the import check to refuse.
#include <zlib.h>

#include <cstdio>

int main() {
    return std::puts(zlibVersion()) < 0 ? 1 : 0;
}
