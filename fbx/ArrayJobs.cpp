// The array scheduler. Each array is sized on the calling thread and cut
// into parts (a binary array is one part; long number text is split where
// the parser split it); parts go to the workers largest first, so that the
// longest decode starts at once, under a memory limit so that file bytes in
// use never pile up on top of nearly all decoded arrays.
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
// Number text is cut into parts of at least this many bytes.
constexpr std::uint64_t partBytes = std::uint64_t(1) << 20;

// One array, sized: where its values go, how many parts are left and whether
// one of them failed.
struct Sized {
    ArrayDecoder::Source source;
    ArrayDecoder::Target target = ArrayDecoder::Target::Double;
    void* values = nullptr;
    std::size_t valueSize = 8;
    std::size_t partsLeft = 0;
    bool failed = false;
};

struct Part {
    std::size_t job;
    std::uint32_t firstProperty = 0;
    std::uint32_t propertyCount = 0;
    std::size_t firstValue = 0;
    std::uint64_t inputOffset = 0;
    std::uint64_t inputBytes = 0;
    std::uint64_t inputInUse = 0;  // at most at once
    std::uint64_t outputBytes = 0;
    bool ok = true;
    std::string error;
};

// Checks the element and sizes the job's buffer; false with the job's error.
struct Size {
    const ArrayDecoder& decoder;
    ArrayJob& job;
    Sized& sized;
    bool operator()(Buffer<Vector4>* out) const {
        if (!whole(3)) return false;
        if (!out->allocate(sized.source.count / 3)) return fail(decoder.outOfMemory(job.element));
        sized.values = reinterpret_cast<std::uint8_t*>(out->data()) + out->size() * sizeof(double);
        return true;
    }
    bool operator()(Buffer<double>* out) const {
        if (!whole(job.width)) return false;
        if (!out->allocate(sized.source.count)) return fail(decoder.outOfMemory(job.element));
        sized.values = out->data();
        return true;
    }
    bool operator()(Buffer<std::int32_t>* out) const {
        if (!whole(job.width)) return false;
        if (!out->allocate(sized.source.count)) return fail(decoder.outOfMemory(job.element));
        sized.values = out->data();
        sized.target = ArrayDecoder::Target::Int32;
        sized.valueSize = 4;
        return true;
    }
    bool whole(std::size_t width) const {
        if (width <= 1 || sized.source.count % width == 0) return true;
        return fail(decoder.notWhole(job.element, sized.source.count, width));
    }
    bool fail(std::string error) const {
        job.ok = false;
        job.error = std::move(error);
        return false;
    }
};

// Sizes every job and cuts it into parts, largest parts first.
std::vector<Part> plan(const Document& document, std::vector<ArrayJob>& jobs, std::vector<Sized>& sized) {
    const ArrayDecoder decoder(document);
    std::vector<Part> parts;
    sized.resize(jobs.size());
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        ArrayJob& job = jobs[j];
        Sized& s = sized[j];
        if (!decoder.describe(job.element, s.source, job.error)) {
            job.ok = false;
            continue;
        }
        if (!std::visit(Size{decoder, job, s}, job.out) || s.source.count == 0) continue;
        const std::size_t scale = std::holds_alternative<Buffer<Vector4>*>(job.out) ? 32 : s.valueSize * 3;
        auto add = [&](Part part, std::size_t values) {
            part.job = j;
            part.outputBytes = static_cast<std::uint64_t>(values) * scale / 3;
            parts.push_back(std::move(part));
            ++s.partsLeft;
        };
        if (s.source.array) {
            Part part;
            part.inputOffset = s.source.array->offset;
            part.inputBytes = part.inputInUse = s.source.array->length;
            add(std::move(part), s.source.count);
            continue;
        }
        // Runs of values, grouped into parts; text is let go as it is read.
        const Element& values = document.element(s.source.values);
        const bool text = !document.binary();
        Part part;
        std::size_t first = 0, count = 0;
        for (std::uint32_t i = 0; i < values.propertyCount; ++i) {
            const Property& p = document.property(values.firstProperty + i);
            if (part.propertyCount == 0) {
                part.firstProperty = i;
                part.firstValue = first;
                part.inputOffset = p.offset;
            }
            ++part.propertyCount;
            count += p.count;
            part.inputBytes = p.offset + p.length - part.inputOffset;
            if (part.inputBytes >= partBytes || i + 1 == values.propertyCount) {
                part.inputInUse = text ? std::min(part.inputBytes, ArrayDecoder::textWindow) : part.inputBytes;
                add(std::move(part), count);
                part = Part{};
                first += count;
                count = 0;
            }
        }
    }
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        return a.inputInUse + a.outputBytes > b.inputInUse + b.outputBytes;
    });
    return parts;
}

}  // namespace

unsigned decodeThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

void decodeArrays(const Document& document, const FileData* file, std::vector<ArrayJob>& jobs, unsigned threads) {
    std::vector<Sized> sized;
    std::vector<Part> parts = plan(document, jobs, sized);
    std::uint64_t total = 0;
    for (const Part& p : parts) total += p.outputBytes;
    const std::uint64_t limit = total + inputMargin;

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::size_t running = 0;
    std::uint64_t inUse = 0;  // outputs of started parts and inputs of running ones
    auto startable = [&] {
        return next == parts.size() || running == 0 || inUse + parts[next].inputInUse + parts[next].outputBytes <= limit;
    };
    auto work = [&] {
        ArrayDecoder decoder(document, file);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, startable);
            if (next == parts.size()) return;
            Part& p = parts[next++];
            ++running;
            inUse += p.inputInUse + p.outputBytes;
            lock.unlock();
            Sized& s = sized[p.job];
            p.ok = decoder.decodePart(s.source, p.firstProperty, p.propertyCount, s.target,
                                      static_cast<std::uint8_t*>(s.values) + p.firstValue * s.valueSize, p.error);
            if (file) file->dropPages(p.inputOffset, p.inputBytes);
            lock.lock();
            --running;
            inUse -= p.inputInUse;
            s.failed = s.failed || !p.ok;
            const bool last = --s.partsLeft == 0;
            changed.notify_all();
            // Points are laid out once every part of them is in, and only when
            // all parts decoded (a failed import is thrown away).
            if (last && !s.failed && std::holds_alternative<Buffer<Vector4>*>(jobs[p.job].out)) {
                lock.unlock();
                ArrayDecoder::spreadPoints(*std::get<Buffer<Vector4>*>(jobs[p.job].out));
                lock.lock();
            }
        }
    };

    std::vector<std::thread> workers;
    const std::uint64_t useful = std::min<std::uint64_t>({threads, parts.size(), total / bytesPerThread});
    for (std::uint64_t i = 1; i < useful; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the calling thread works too
        }
    }
    work();
    for (std::thread& worker : workers) worker.join();

    // A job's failure is that of its first failing part, as one pass would find it.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        return a.job != b.job ? a.job < b.job : a.firstValue < b.firstValue;
    });
    for (Part& p : parts) {
        ArrayJob& job = jobs[p.job];
        if (!p.ok && job.ok) {
            job.ok = false;
            job.error = std::move(p.error);
        }
    }
}

}  // namespace fbx
