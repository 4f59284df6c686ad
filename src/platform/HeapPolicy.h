#pragma once

// How the process's memory allocator treats the media's threads. Each
// streaming thread of the pipeline would get a heap of its own from the C
// library, and every share and every participant brings a dozen new
// threads: the heaps of those that ended keep the pages they held, and a
// client grew by megabytes with each share of a lesson. All threads share a
// few heaps instead, and what a share or a participant's media freed is
// handed back to the system when it ends.
class HeapPolicy
{
public:
    // Before the process starts its threads: the number of heaps is fixed
    // when the first few threads have taken theirs.
    static void ShareHeapsAmongThreads();
    // Hands the free pages of every heap back to the system.
    static void ReturnFreedMemory();
};
