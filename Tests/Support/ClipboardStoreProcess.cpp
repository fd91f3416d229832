// A second program on a clipboard store folder, for the tests of two processes sharing one store.
//   zavo-clipboard-store-process FOLDER add TEXT
//       loads the store and adds one text; any failure is printed and exits with 1.
//   zavo-clipboard-store-process FOLDER add-many PREFIX COUNT
//       adds PREFIX0 ... PREFIX(COUNT-1) one by one, loading again whenever another writer got there first.
#include "ClipboardStore/ClipboardHistoryStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zavo;

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const std::string command = argv[2];
    try {
        ClipboardHistoryStore store(argv[1], 500, ClipboardHistoryStore::maximumTotalBytes);
        store.load();
        if (command == "add") {
            store.addText(argv[3], "");
            return 0;
        }
        if (command == "add-many" && argc == 5) {
            const int count = std::atoi(argv[4]);
            for (int n = 0; n < count; ++n) {
                while (true) {
                    try {
                        store.addText(argv[3] + std::to_string(n), "");
                        break;
                    } catch (const ClipboardHistoryError& error) {
                        if (error.kind() != ClipboardHistoryError::Kind::changedOnDisk)
                            throw;
                        store.load();
                    }
                }
            }
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 2;
}
