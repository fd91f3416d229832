#include "Output/ImageWorkQueue.h"

namespace zavo {

ImageWorkQueue& ImageWorkQueue::shared() {
    // Never destroyed: jobs may still be running while the process exits.
    static ImageWorkQueue* queue = new ImageWorkQueue();
    return *queue;
}

} // namespace zavo
