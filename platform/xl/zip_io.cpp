#include "xl/zip_io.h"

#include "xl/error.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <thread>

#include <random>

namespace xl {

namespace {

std::string zip_message(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string unique_suffix() {
    static std::mt19937_64 random{std::random_device{}()};
    return std::to_string(random());
}

}  // namespace

ZipReader::ZipReader(const std::filesystem::path& path) {
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive_) throw Error("文件 " + path.string() + " 已损坏或不是工作簿 (" + zip_message(code) + ")");
}

ZipReader::~ZipReader() {
    if (archive_) zip_discard(archive_);
}

std::vector<std::string> ZipReader::names() const {
    std::vector<std::string> names;
    auto count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (auto name = zip_get_name(archive_, zip_uint64_t(i), 0)) names.emplace_back(name);
    return names;
}

bool ZipReader::has(const std::string& name) const { return zip_name_locate(archive_, name.c_str(), 0) >= 0; }

std::string ZipReader::read(const std::string& name) const {
    auto in = stream(name);
    std::string data;
    char buffer[65536];
    while (auto n = in.read(buffer, sizeof buffer)) data.append(buffer, n);
    return data;
}

ZipReader::Stream::Stream(zip* archive, const std::string& name) {
    file_ = zip_fopen(archive, name.c_str(), 0);
    if (!file_) throw Error("工作簿缺少部件 " + name);
}

ZipReader::Stream::~Stream() { zip_fclose(file_); }

std::size_t ZipReader::Stream::read(char* buffer, std::size_t size) {
    auto n = zip_fread(file_, buffer, size);
    if (n < 0) throw Error(std::string("工作簿部件已损坏: ") + zip_error_strerror(zip_file_get_error(file_)));
    return std::size_t(n);
}

ZipWriter::ZipWriter(const std::filesystem::path& target)
    : target_(target), temp_(target.string() + ".~" + unique_suffix()) {
    int code = 0;
    archive_ = zip_open(temp_.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive_) throw Error("无法写入 " + target.string() + " (" + zip_message(code) + ")");
}

ZipWriter::~ZipWriter() {
    if (archive_) zip_discard(archive_);
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
}

void ZipWriter::add(const std::string& name, std::string data) {
    buffers_.push_back(std::move(data));
    auto& kept = buffers_.back();
    auto* source = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    if (!source) throw Error("无法写入 " + target_.string());
    auto index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        throw Error("无法写入 " + target_.string() + ": " + zip_strerror(archive_));
    }
    zip_set_file_compression(archive_, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
}

struct DeflatedPart::Chunk {
    std::string compressed;
    std::uint32_t crc;
    std::size_t size;
};

namespace {

// Raw deflate of one chunk at the fast level; all but the last end with a
// sync flush so that the pieces concatenate.
std::string deflate_chunk(const std::string& input, bool last) {
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw Error("无法压缩工作簿部件");
    std::string output(deflateBound(&stream, uLong(input.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    output.resize(stream.total_out);
    output.shrink_to_fit();  // kept until the package is written
    deflateEnd(&stream);
    if (result != (last ? Z_STREAM_END : Z_OK)) throw Error("无法压缩工作簿部件");
    return output;
}

std::uint32_t crc_of(const std::string& input, std::uint32_t crc = 0) {
    return std::uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(input.data()), uInt(input.size())));
}

}  // namespace

DeflatedPart::DeflatedPart() = default;

DeflatedPart::~DeflatedPart() {
    for (auto& chunk : pending_)
        if (chunk.valid()) chunk.wait();
}

void DeflatedPart::write(std::string text) {
    if (chunk_.empty()) chunk_ = std::move(text);
    else chunk_ += text;
    if (chunk_.size() < chunk_size) return;
    auto limit = std::max<std::size_t>(2, std::thread::hardware_concurrency() / 2);
    while (pending_.size() >= limit) collect_oldest();
    pending_.push_back(std::async(std::launch::async, [input = std::move(chunk_)] {
        return Chunk{deflate_chunk(input, false), crc_of(input), input.size()};
    }));
    chunk_.clear();
}

void DeflatedPart::collect_oldest() {
    auto chunk = pending_.front().get();
    pending_.pop_front();
    data_.compressed_size += chunk.compressed.size();
    data_.compressed.push_back(std::move(chunk.compressed));
    data_.crc = std::uint32_t(crc32_combine(data_.crc, chunk.crc, z_off_t(chunk.size)));
    data_.size += chunk.size;
}

void DeflatedPart::finish() {
    while (!pending_.empty()) collect_oldest();
    data_.compressed.push_back(deflate_chunk(chunk_, true));
    data_.compressed_size += data_.compressed.back().size();
    data_.crc = crc_of(chunk_, data_.crc);
    data_.size += chunk_.size();
    chunk_.clear();
}

namespace {

// Hands libzip data that is deflated already: the stat says so, and libzip
// copies it without compressing again.
struct DeflatedSource {
    const DeflatedPart::Data* data;
    std::size_t piece = 0;   // where reading goes on
    std::size_t offset = 0;
    zip_error_t error{};
};

zip_int64_t deflated_source(void* user, void* buffer, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<DeflatedSource*>(user);
    auto& data = *source->data;
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->piece = 0;
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        std::size_t n = 0;
        while (n < length && source->piece < data.compressed.size()) {
            auto& piece = data.compressed[source->piece];
            auto take = std::min<std::size_t>(length - n, piece.size() - source->offset);
            std::memcpy(static_cast<char*>(buffer) + n, piece.data() + source->offset, take);
            n += take;
            source->offset += take;
            if (source->offset == piece.size()) {
                ++source->piece;
                source->offset = 0;
            }
        }
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(buffer);
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
        stat->size = data.size;
        stat->comp_size = data.compressed_size;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = data.crc;
        stat->mtime = std::time(nullptr);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, buffer, length);
    case ZIP_SOURCE_FREE: delete source; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

void ZipWriter::add(const std::string& name, DeflatedPart& part) {
    deflated_.push_back(std::move(part.data_));
    auto* state = new DeflatedSource{&deflated_.back()};
    auto* source = zip_source_function(archive_, deflated_source, state);
    if (!source) {
        delete state;
        throw Error("无法写入 " + target_.string());
    }
    if (zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        throw Error("无法写入 " + target_.string() + ": " + zip_strerror(archive_));
    }
}

void ZipWriter::commit() {
    if (zip_close(archive_) != 0) throw Error("无法写入 " + target_.string() + ": " + zip_strerror(archive_));
    archive_ = nullptr;
    std::error_code error;
    std::filesystem::rename(temp_, target_, error);
    if (error) throw Error("无法写入 " + target_.string() + ": " + error.message());
}

}  // namespace xl
