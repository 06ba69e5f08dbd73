#include "util/GeFreshStack.h"

#include <pthread.h>

namespace {

struct Start {
    void (*call)(void*);
    void* data;
};

void* Run(void* data) {
    auto* start = static_cast<Start*>(data);
    start->call(start->data);
    return nullptr;
}

} // namespace

bool GeRunOnFreshStack(void (*call)(void*), void* data, size_t stackBytes) {
    Start start{call, data};
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = pthread_attr_init(&attributes) == 0 &&
                   pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                   pthread_create(&thread, &attributes, Run, &start) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}
