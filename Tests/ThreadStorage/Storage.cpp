// A library whose thread storage is allocated the first time a thread touches it, as a library loaded
// after start-up gets it.
namespace {
thread_local char storage[16];
}

extern "C" __attribute__((visibility("default"))) char* zavoTouchThreadStorage() {
    storage[0] = 1;
    return storage;
}
