// The array scheduler. Each array is sized on the calling thread and cut
// into parts (a binary array is one part; long number text is split where
// the parser split it); parts go to the workers largest first, so that the
// longest decode starts at once, under a memory limit so that the bytes
// read from the file never pile up on top of nearly all decoded arrays.
#include "fbx/ArrayJobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "fbx/ArrayDecoder.h"

namespace fbx {

namespace {

// Working memory allowed on top of the final size of the decoded arrays.
constexpr std::uint64_t inputMargin = std::uint64_t(16) << 20;
// More threads than this gain nothing: the largest array bounds the time.
constexpr unsigned maxThreads = 16;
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
    std::uint64_t workingBytes = 0;  // the decoder's own memory for it, at most
    std::uint64_t outputBytes = 0;
    bool ok = true;
    std::string error;
    std::exception_ptr thrown;  // by the decoder: made an error on the calling thread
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
            part.workingBytes = decoder.workingBytes(s.source, 0, 1, s.target);
            add(std::move(part), s.source.count);
            continue;
        }
        // Runs of values, grouped into parts.
        const Element& values = document.element(s.source.values);
        Part part;
        std::size_t first = 0, count = 0;
        std::uint64_t partStart = 0;
        for (std::uint32_t i = 0; i < values.propertyCount; ++i) {
            const Property& p = document.property(values.firstProperty + i);
            if (part.propertyCount == 0) {
                part.firstProperty = i;
                part.firstValue = first;
                partStart = p.offset;
            }
            ++part.propertyCount;
            count += p.count;
            if (p.offset + p.length - partStart >= partBytes || i + 1 == values.propertyCount) {
                part.workingBytes = decoder.workingBytes(s.source, part.firstProperty, part.propertyCount, s.target);
                add(std::move(part), count);
                part = Part{};
                first += count;
                count = 0;
            }
        }
    }
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        return a.workingBytes + a.outputBytes > b.workingBytes + b.outputBytes;
    });
    return parts;
}

// What a decoder threw, as an error of its array.
std::string thrownError(const Document& document, ElementId element, const std::exception_ptr& thrown) {
    std::string what;
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        what = "out of memory";
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown failure";
    }
    return "decoding an array failed (" + what + ") at " + document.location(document.element(element).offset);
}

}  // namespace

unsigned decodeThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : std::min(cores, maxThreads);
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
    std::uint64_t inUse = 0;  // outputs of started parts, working memory of running ones, what decoders keep
    auto startable = [&] {
        return next == parts.size() || running == 0 || inUse + parts[next].workingBytes + parts[next].outputBytes <= limit;
    };
    auto work = [&] {
        ArrayDecoder decoder(document, file);
        std::uint64_t kept = 0;  // counted in inUse
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, startable);
            if (next == parts.size()) {
                inUse -= kept;
                return;
            }
            Part& p = parts[next++];
            ++running;
            inUse += p.workingBytes + p.outputBytes;
            lock.unlock();
            Sized& s = sized[p.job];
            try {
                p.ok = decoder.decodePart(s.source, p.firstProperty, p.propertyCount, s.target,
                                          static_cast<std::uint8_t*>(s.values) + p.firstValue * s.valueSize, p.error);
            } catch (...) {
                // An exception past a worker would end the process.
                p.ok = false;
                p.thrown = std::current_exception();
            }
            const std::uint64_t keptNow = decoder.keptMemory();
            lock.lock();
            --running;
            inUse = inUse - p.workingBytes - kept + keptNow;
            kept = keptNow;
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
    const std::uint64_t useful =
        std::min<std::uint64_t>({std::clamp(threads, 1u, maxThreads), parts.size(), total / bytesPerThread});
    // Reserved first: growing would move threads that already run.
    if (useful > 1) workers.reserve(static_cast<std::size_t>(useful - 1));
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
        if (p.ok || !job.ok) continue;
        job.ok = false;
        job.error = p.thrown ? thrownError(document, job.element, p.thrown) : std::move(p.error);
    }
}

}  // namespace fbx
