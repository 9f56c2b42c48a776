#pragma once
// Zip packages through libzip: reading entries whole or as a stream, and
// writing a new package to a temporary file beside the target (see
// os::temp_beside) that is renamed over it only when complete.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <filesystem>
#include <string>
#include <list>
#include <memory>
#include <vector>

struct zip;

namespace xl {

// What a real workbook's part stays within. A part declared or found beyond
// them is refused as damaged, before it is expanded: a zip bomb expands
// thousands of times, a real sheet about ten.
inline constexpr std::uint64_t max_part_size = std::uint64_t(2) << 30;  // 2 GiB expanded
inline constexpr std::uint64_t max_part_ratio = 200;                    // expanded bytes per stored byte,
inline constexpr std::uint64_t ratio_free_size = 16 << 20;             // once a part is past 16 MiB

class ZipReader {
public:
    // Throws xl::DamagedWorkbook naming the file when it is not a readable zip.
    explicit ZipReader(const std::filesystem::path& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::vector<std::string> names() const;
    bool has(const std::string& name) const;
    std::string read(const std::string& name) const;

    // A part expanded as it is read; a big one is expanded ahead on a
    // thread of its own while the caller scans what came before. Throws
    // xl::DamagedWorkbook for a part beyond the limits above, or whose data
    // does not match its size and checksum.
    class Stream {
    public:
        Stream(zip* archive, const std::string& name);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        // Fills up to size bytes; 0 at the end of the part.
        std::size_t read(char* buffer, std::size_t size);
        // The expanded size the package declares (checked while reading).
        std::uint64_t size() const { return size_; }

    private:
        class Inflater;
        class ReadAhead;

        std::uint64_t size_ = 0;
        std::unique_ptr<Inflater> inflater_;  // a small part, expanded as it is read
        std::unique_ptr<ReadAhead> ahead_;    // a big one, expanded on a thread
    };
    Stream stream(const std::string& name) const { return Stream(archive_, name); }

private:
    zip* archive_ = nullptr;
};

// A part compressed while it is written: chunks are deflated on worker
// threads (each ends on a byte boundary, so their outputs join into one
// stream), which keeps saving a big sheet quick.
class DeflatedPart {
public:
    DeflatedPart();
    ~DeflatedPart();
    DeflatedPart(const DeflatedPart&) = delete;
    DeflatedPart& operator=(const DeflatedPart&) = delete;

    // Text is deflated in pieces of this size; a writer that hands over
    // pieces this big saves the part a copy.
    static constexpr std::size_t chunk_size = 4 << 20;
    void write(std::string chunk);
    // Ends the stream; the part is then ready for ZipWriter::add.
    void finish();

    struct Data {
        std::vector<std::string> compressed;  // the chunks' outputs, in order (never joined: a big part's are large)
        std::uint64_t compressed_size = 0;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;  // crc32 of nothing
    };

private:
    struct Chunk;
    void collect_oldest();
    std::deque<std::future<Chunk>> pending_;
    std::string chunk_;
    Data data_;
    friend class ZipWriter;
};

class ZipWriter {
public:
    // Removes what earlier writes of target left (os::temp_beside).
    explicit ZipWriter(const std::filesystem::path& target);
    ~ZipWriter();  // discards an uncommitted package
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void add(const std::string& name, std::string data);
    void add(const std::string& name, DeflatedPart& part);
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    zip* archive_ = nullptr;
    std::list<std::string> buffers_;  // libzip reads them at close
    std::list<DeflatedPart::Data> deflated_;
};

}  // namespace xl
