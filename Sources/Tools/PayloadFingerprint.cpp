// zavo-payload-fingerprint <bundle folder>: writes the bundle's content fingerprint (64 lower-case
// hexadecimal digits and a line feed) to standard output, or a reason to standard error and exits 1.
#include "Update/AppPayloadFingerprint.h"

#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zavo-payload-fingerprint <bundle folder>\n");
        return 2;
    }
    try {
        const std::string digest = zavo::AppPayloadFingerprint::bundle(QString::fromLocal8Bit(argv[1]));
        std::printf("%s\n", digest.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zavo-payload-fingerprint: %s\n", error.what());
        return 1;
    }
}
