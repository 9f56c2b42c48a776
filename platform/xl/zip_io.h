#pragma once
// Zip packages through libzip: reading entries whole or as a stream, and
// writing a new package beside the target that is renamed over it only
// when complete.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <filesystem>
#include <string>
#include <list>
#include <vector>

struct zip;
struct zip_file;

namespace xl {

class ZipReader {
public:
    // Throws xl::Error naming the file when it is not a readable zip.
    explicit ZipReader(const std::filesystem::path& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::vector<std::string> names() const;
    bool has(const std::string& name) const;
    std::string read(const std::string& name) const;

    class Stream {
    public:
        Stream(zip* archive, const std::string& name);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        std::size_t read(char* buffer, std::size_t size);

    private:
        zip_file* file_;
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
