// The array scheduler: largest arrays first so that the longest decode
// starts at once, under a memory limit so that compressed input in use never
// piles up on top of nearly all decoded arrays.
#include "fbx/ArrayJobs.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "fbx/ArrayDecoder.h"
#include "fbx/FileData.h"

namespace fbx {

namespace {

// File bytes allowed in use on top of the final size of the decoded arrays.
constexpr std::uint64_t inputMargin = std::uint64_t(16) << 20;
// Below this much decoded data per thread, starting a thread costs more than
// it saves.
constexpr std::uint64_t bytesPerThread = std::uint64_t(128) << 10;

struct Planned {
    ArrayJob* job;
    std::uint64_t inputOffset = 0;
    std::uint64_t inputBytes = 0;
    std::uint64_t inputInUse = 0;  // at most at once
    std::uint64_t outputBytes = 0;
};

struct Decode {
    ArrayDecoder& decoder;
    ElementId element;
    std::string& error;
    bool operator()(Buffer<Vector4>* out) const { return decoder.decodePoints(element, *out, error); }
    bool operator()(Buffer<double>* out) const { return decoder.decodeDoubles(element, *out, error); }
    bool operator()(Buffer<std::int32_t>* out) const { return decoder.decodeIntegers(element, *out, error); }
};

std::vector<Planned> plan(const Document& document, std::vector<ArrayJob>& jobs) {
    const ArrayDecoder decoder(document);
    std::vector<Planned> planned;
    planned.reserve(jobs.size());
    for (ArrayJob& job : jobs) {
        Planned p{&job};
        std::uint64_t count = 0;
        bool text = false;
        decoder.measure(job.element, count, p.inputOffset, p.inputBytes, text);
        p.inputInUse = text ? std::min(p.inputBytes, ArrayDecoder::textWindow) : p.inputBytes;
        p.outputBytes = std::visit(
            [count](auto* buffer) -> std::uint64_t {
                using Value = std::remove_reference_t<decltype((*buffer)[0])>;
                return std::is_same_v<Value, Vector4> ? count / 3 * sizeof(Vector4) : count * sizeof(Value);
            },
            job.out);
        planned.push_back(p);
    }
    std::stable_sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) {
        return a.inputInUse + a.outputBytes > b.inputInUse + b.outputBytes;
    });
    return planned;
}

}  // namespace

unsigned decodeThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

void decodeArrays(const Document& document, const FileData* file, std::vector<ArrayJob>& jobs, unsigned threads) {
    std::vector<Planned> planned = plan(document, jobs);
    std::uint64_t total = 0;
    for (const Planned& p : planned) total += p.outputBytes;
    const std::uint64_t limit = total + inputMargin;

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t running = 0;
    std::uint64_t inUse = 0;  // outputs of started arrays and inputs of running ones
    auto startable = [&] {
        return next == planned.size() || running == 0 ||
               inUse + planned[next].inputInUse + planned[next].outputBytes <= limit;
    };
    auto work = [&] {
        ArrayDecoder decoder(document, file);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, startable);
            if (next == planned.size()) return;
            const Planned& p = planned[next++];
            ++running;
            inUse += p.inputInUse + p.outputBytes;
            lock.unlock();
            p.job->ok = std::visit(Decode{decoder, p.job->element, p.job->error}, p.job->out);
            if (file) file->dropPages(p.inputOffset, p.inputBytes);
            lock.lock();
            --running;
            inUse -= p.inputInUse;
            changed.notify_all();
        }
    };

    std::vector<std::thread> workers;
    const std::uint64_t useful = std::min<std::uint64_t>({threads, planned.size(), total / bytesPerThread});
    for (std::uint64_t i = 1; i < useful; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the calling thread works too
        }
    }
    work();
    for (std::thread& worker : workers) worker.join();
}

}  // namespace fbx
