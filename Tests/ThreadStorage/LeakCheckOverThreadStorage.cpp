// Runs the leak checker while a thread holds a loaded library's thread storage in a heap block that starts
// 16 bytes into a page: the layout on which the sanitizer runtime, watching that storage, misread the
// block's bounds and its tracer faulted. The program passes when the check completes; the test run's
// sanitizer options must keep it so (scripts/test-environment.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <sanitizer/lsan_interface.h>
#include <vector>

namespace {

using Touch = char* (*)();
Touch touch = nullptr;
bool laidOut = false;

void* holdStorage(void*) {
    // Blocks of one size follow each other through a page: once one ends a page, the next, the
    // storage's, starts 16 bytes into the following one.
    std::vector<void*> lineUp;
    for (int i = 0; i < 100000; ++i) {
        void* block = std::malloc(16);
        lineUp.push_back(block);
        if (reinterpret_cast<std::uintptr_t>(block) % 4096 == 4096 - 16)
            break;
    }
    const auto storage = reinterpret_cast<std::uintptr_t>(touch());
    laidOut = storage % 4096 == 16;
    if (laidOut)
        __lsan_do_recoverable_leak_check();
    for (void* block : lineUp)
        std::free(block);
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    touch = reinterpret_cast<Touch>(dlsym(library, "zavoTouchThreadStorage"));
    // Each thread gets a block of its own; a few tries find the layout wherever the heap stands.
    for (int attempt = 0; attempt < 20 && !laidOut; ++attempt) {
        pthread_t thread;
        pthread_create(&thread, nullptr, holdStorage, nullptr);
        pthread_join(thread, nullptr);
    }
    if (!laidOut) {
        std::fprintf(stderr, "the heap never placed the thread storage 16 bytes into a page\n");
        return 77;
    }
    std::fprintf(stderr, "the leak check completed over thread storage 16 bytes into a page\n");
    return 0;
}
