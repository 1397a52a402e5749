// The memory a process and every process it started hold, as the kernel counts it.
#pragma once

namespace tavelo::test {

// Proportional set size in kB of a process tree: shared pages count in part, as the kernel
// shares them out among the processes that map them.
struct TreePss {
    long totalKb = 0;
    // Of it, the pages not backed by a file (heaps, stacks, shared memory): what the processes
    // made themselves, unlike the pages of libraries, whose share moves with what else runs.
    long anonymousKb = 0;
};

// The PSS of process `root` and all its descendants (a browser engine's helper processes
// included).
TreePss TreePssOf(int root);

}  // namespace tavelo::test
