/*
 * Reads and writes zip packages through libzip. A ZipReader opens an archive read-only, and each
 * part is read through a Stream. The Stream checks the part's declared method, size and
 * compression ratio, then loads its stored bytes whole and hands them to an Inflater, which
 * expands them and checks the total size and CRC at the end. A part of 4 MiB or more is expanded
 * instead by a ReadAhead thread in 1 MiB pieces. A ZipWriter builds the archive in a temporary
 * file and renames it over the target in commit. A plain part is compressed by libzip at close; a
 * DeflatedPart deflates 4 MiB chunks on async tasks and reaches libzip through a callback source
 * that declares its bytes deflated already.
 */
#include "xl/zip_io.h"

#include "xl/error.h"

#include "os/os.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <thread>

namespace xl {

namespace {

// Used where zip_open failed and no archive exists to hold an error: the code it returned is
// turned into libzip's text for it.
std::string zip_message(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// A failed write of the package: the system's error number, where libzip
// has one, tells its kind.
[[noreturn]] void cannot_write(const std::filesystem::path& target, zip* archive) {
    // Only a system-type error carries an errno that os::writing_failure_kind can classify (full
    // disk, denied and so on); a zip-level error is reported as the other kind.
    const zip_error_t* error = zip_get_error(archive);
    const auto kind = zip_error_system_type(error) == ZIP_ET_SYS
                          ? os::writing_failure_kind(zip_error_code_system(error))
                          : os::FailureKind::other;
    throw Error(kind, "无法写入 " + target.string() + ": " + zip_strerror(archive), target);
}

}  // namespace

ZipReader::ZipReader(const std::filesystem::path& path) {
    int code = 0;
    // ZIP_RDONLY opens an existing archive and never creates one; on failure code receives
    // libzip's reason, which goes into the message.
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive_) throw DamagedWorkbook("文件 " + path.string() + " 已损坏或不是工作簿 (" + zip_message(code) + ")", path);
}

ZipReader::~ZipReader() {
    // The archive was opened read-only, so discarding it only closes it and writes nothing.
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
    // The reservation is capped at 64 MiB because the size is what the package declares; a bigger
    // part still reads in full as the string grows.
    data.reserve(std::size_t(std::min<std::uint64_t>(in.size(), 64 << 20)));
    char buffer[65536];
    while (auto n = in.read(buffer, sizeof buffer)) data.append(buffer, n);
    return data;
}

// The part's stored bytes expanded (or copied, for a part stored as it is),
// checked against the size and checksum the package declares.
class ZipReader::Stream::Inflater {
public:
    Inflater(std::string name, std::string stored, std::uint16_t method, std::uint64_t size, std::uint32_t crc)
        : name_(std::move(name)), stored_(std::move(stored)), deflated_(method == ZIP_CM_DEFLATE), size_(size),
          crc_(crc) {
        // Window bits of -15 select raw deflate with no zlib header, which is how zip entries
        // store it; a stored part needs no zlib stream at all.
        if (deflated_ && inflateInit2(&stream_, -15) != Z_OK) throw Error("无法解压工作簿部件 " + name_);
    }
    ~Inflater() {
        if (deflated_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    std::size_t read(char* out, std::size_t size) {
        if (ended_) return 0;
        // One byte past the declared size shows a part that is bigger.
        size = std::size_t(std::min<std::uint64_t>(size, size_ - produced_ + 1));
        auto n = deflated_ ? inflate_into(out, size) : copy_into(out, size);
        produced_ += n;
        if (produced_ > size_) damaged("比包中所记的大小更大");
        // Starting from running_crc_ 0, crc32_z over each returned piece in turn yields the CRC of
        // the whole part by the time it ends.
        running_crc_ = std::uint32_t(crc32_z(running_crc_, reinterpret_cast<const Bytef*>(out), n));
        // Checked only once the data has ended: a part that ends short of its declared size, or
        // whose bytes differ, fails here on its last read.
        if (ended_ && (produced_ != size_ || running_crc_ != crc_)) damaged("的大小或校验和与包中所记不符");
        return n;
    }

private:
    [[noreturn]] void damaged(const std::string& why) const { throw DamagedWorkbook("工作簿部件 " + name_ + " " + why); }

    std::size_t inflate_into(char* out, std::size_t size) {
        stream_.next_out = reinterpret_cast<Bytef*>(out);
        // avail_out is a uInt, so one call fills at most 1 GiB; room keeps the starting amount so
        // the bytes produced are room minus what is left.
        stream_.avail_out = uInt(std::min<std::size_t>(size, 1u << 30));
        const auto room = stream_.avail_out;
        while (stream_.avail_out > 0 && !ended_) {
            // Input is refilled only after zlib has consumed the previous piece, again at most 1
            // GiB because avail_in is a uInt.
            if (stream_.avail_in == 0 && taken_ < stored_.size()) {
                auto piece = std::min<std::size_t>(stored_.size() - taken_, 1u << 30);
                stream_.next_in = reinterpret_cast<Bytef*>(stored_.data() + taken_);
                stream_.avail_in = uInt(piece);
                taken_ += piece;
            }
            auto result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) ended_ = true;
            else if (result == Z_BUF_ERROR && stream_.avail_in == 0 && taken_ == stored_.size()) damaged("的数据不完整");
            else if (result != Z_OK) damaged("的数据已损坏");
        }
        // Fewer bytes than asked come back only when the stream has ended; a later call then
        // returns 0 because ended_ is set.
        return room - stream_.avail_out;
    }

    std::size_t copy_into(char* out, std::size_t size) {
        // A stored part's bytes are the expanded bytes. ended_ turns true once all are handed out,
        // so an empty stored part ends on its first read.
        auto n = std::min(size, stored_.size() - taken_);
        std::memcpy(out, stored_.data() + taken_, n);
        taken_ += n;
        ended_ = taken_ == stored_.size();
        return n;
    }

    std::string name_;
    std::string stored_;
    std::size_t taken_ = 0;  // of stored_, handed to the inflater or copied
    bool deflated_;
    bool ended_ = false;
    std::uint64_t size_;
    std::uint64_t produced_ = 0;
    std::uint32_t crc_;
    std::uint32_t running_crc_ = 0;
    z_stream stream_{};
};

// Expands a big part on a thread of its own a few pieces ahead of the
// reader, so that expanding and scanning overlap.
class ZipReader::Stream::ReadAhead {
public:
    // Expansion starts as soon as the object is built, before the first read asks for anything.
    explicit ReadAhead(std::unique_ptr<Inflater> inflater)
        : inflater_(std::move(inflater)), thread_([this] { run(); }) {}
    // stop_ is set under the lock and every waiter is woken, so a run blocked waiting for room in
    // ready_ returns; join then waits for it. A run still inside inflater_->read finishes that
    // piece first.
    ~ReadAhead() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    std::size_t read(char* buffer, std::size_t size) {
        // Once the current piece is used up, the reader waits for the next one. An empty ready_
        // with done_ set is either the end, which returns 0, or a failure, which is rethrown here
        // on the reader's thread.
        while (offset_ == current_.size()) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !ready_.empty() || done_; });
            if (ready_.empty()) {
                if (error_) std::rethrow_exception(error_);
                return 0;
            }
            // The used piece goes to spare_ so the thread can refill its buffer without a new
            // allocation; the notify wakes a run waiting for ready_ to drop below pieces_ahead.
            spare_.push_back(std::move(current_));
            current_ = std::move(ready_.front());
            ready_.pop_front();
            offset_ = 0;
            changed_.notify_all();
        }
        auto n = std::min(size, current_.size() - offset_);
        std::memcpy(buffer, current_.data() + offset_, n);
        offset_ += n;
        return n;
    }

private:
    // At most 8 pieces of 1 MiB wait ahead, so about 8 MiB is buffered beyond the piece being read
    // and the one being filled.
    static constexpr std::size_t piece_size = 1 << 20;
    static constexpr std::size_t pieces_ahead = 8;

    void run() {
        try {
            for (;;) {
                std::string piece;
                {
                    std::lock_guard lock(mutex_);
                    if (!spare_.empty()) {
                        piece = std::move(spare_.back());
                        spare_.pop_back();
                    }
                }
                // The piece is sized to the full 1 MiB for the inflater, then cut to what it
                // produced; an empty piece means the part has ended.
                piece.resize(piece_size);
                piece.resize(inflater_->read(piece.data(), piece_size));
                std::unique_lock lock(mutex_);
                // The lock is taken only after expanding, so expansion overlaps the reader; the
                // thread then waits for room in ready_ or for stop_.
                changed_.wait(lock, [&] { return ready_.size() < pieces_ahead || stop_; });
                if (stop_) return;
                if (piece.empty()) done_ = true;
                else ready_.push_back(std::move(piece));
                changed_.notify_all();
                if (done_) return;
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            error_ = std::current_exception();
            done_ = true;
            changed_.notify_all();
        }
    }

    std::unique_ptr<Inflater> inflater_;
    std::string current_;  // the piece being read
    std::size_t offset_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> ready_;
    std::vector<std::string> spare_;  // read pieces, for the thread to fill again
    bool done_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last: it starts once the rest is built
};

ZipReader::Stream::Stream(zip* archive, const std::string& name) {
    auto damaged = [&](const std::string& why) { throw DamagedWorkbook("工作簿部件 " + name + " " + why); };
    zip_stat_t stat;
    zip_stat_init(&stat);
    auto index = zip_name_locate(archive, name.c_str(), 0);
    if (index < 0) throw DamagedWorkbook("工作簿缺少部件 " + name);
    // Size, stored size, method and CRC all drive the checks and the Inflater, so a part whose
    // stat lacks any of them is refused.
    constexpr auto needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 || (stat.valid & needed) != needed)
        damaged("无法读取");
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) damaged("已加密");
    if (stat.comp_method != ZIP_CM_DEFLATE && stat.comp_method != ZIP_CM_STORE) damaged("的压缩方式不受支持");
    // All limits are checked against the declared sizes before a single byte is read or expanded.
    if (stat.size > max_part_size)
        damaged("展开后有 " + std::to_string(stat.size >> 20) + " MB，超过每个部件 " +
                std::to_string(max_part_size >> 20) + " MB 的上限");
    // Past 16 MiB a part must store at least one byte per 200 expanded. At 100 MiB (104857600
    // bytes) that is 524288 stored bytes; a smaller stored size is refused.
    if (stat.size > ratio_free_size && stat.size / max_part_ratio > stat.comp_size)
        damaged("的压缩比超过 " + std::to_string(max_part_ratio) + " 倍，不是正常的工作簿");
    // A stored part is handed out byte for byte by copy_into, so its two sizes must agree.
    if (stat.comp_method == ZIP_CM_STORE && stat.comp_size != stat.size) damaged("的大小与包中所记不符");
    size_ = stat.size;

    // ZIP_FL_COMPRESSED returns the raw stored bytes, so expansion and its checks happen in the
    // Inflater rather than inside libzip.
    auto* file = zip_fopen_index(archive, zip_uint64_t(index), ZIP_FL_COMPRESSED);
    if (!file) damaged(std::string("无法读取: ") + zip_strerror(archive));
    std::string stored;
    stored.reserve(std::size_t(std::min<std::uint64_t>(stat.comp_size, 64 << 20)));
    char buffer[65536];
    zip_int64_t n = 0;
    // Reading stops at the declared stored size even if libzip returns more; it also ends when
    // zip_fread returns 0 or an error.
    while (stored.size() < stat.comp_size && (n = zip_fread(file, buffer, sizeof buffer)) > 0)
        stored.append(buffer, std::size_t(std::min<std::uint64_t>(zip_uint64_t(n), stat.comp_size - stored.size())));
    zip_fclose(file);
    // A read that ended early, through error or end of data, leaves fewer bytes than declared.
    if (stored.size() != stat.comp_size) damaged("的数据不完整");

    inflater_ = std::make_unique<Inflater>(name, std::move(stored), stat.comp_method, stat.size, stat.crc);
    constexpr std::uint64_t read_ahead_size = 4 << 20;
    // From 4 MiB up the inflater moves into the ReadAhead and inflater_ is left null, which is how
    // read picks its path.
    if (stat.size >= read_ahead_size) ahead_ = std::make_unique<ReadAhead>(std::move(inflater_));
}

// Defined here, where Inflater and ReadAhead are complete types, as the unique_ptr members need in
// order to destroy them.
ZipReader::Stream::~Stream() = default;

std::size_t ZipReader::Stream::read(char* buffer, std::size_t size) {
    return ahead_ ? ahead_->read(buffer, size) : inflater_->read(buffer, size);
}

ZipWriter::ZipWriter(const std::filesystem::path& target) : target_(target) {
    // ZIP_EXCL makes zip_open fail if the temporary file already exists, so a leftover file is
    // never written into.
    temp_ = os::temp_beside(target);
    int code = 0;
    archive_ = zip_open(temp_.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive_)
        throw Error(os::FailureKind::other, "无法写入 " + target.string() + " (" + zip_message(code) + ")", target);
}

// Until commit the archive is discarded unwritten and the temporary file removed; after commit
// archive_ is null and the file has been renamed, so the removal finds nothing and its error is
// ignored.
ZipWriter::~ZipWriter() {
    if (archive_) zip_discard(archive_);
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
}

void ZipWriter::add(const std::string& name, std::string data) {
    // buffers_ is a list, so the buffer handed to libzip keeps its address as more parts are
    // added; libzip reads it only at zip_close, and freep 0 leaves it owned here.
    buffers_.push_back(std::move(data));
    auto& kept = buffers_.back();
    auto* source = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    if (!source) cannot_write(target_, archive_);
    auto index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // zip_file_add failed, so the source was not taken over by the archive and is freed here
        // before throwing.
        zip_source_free(source);
        cannot_write(target_, archive_);
    }
    // Level 6 deflate is applied when zip_close writes the part.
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
    // Level 1 is the fastest compression; -15 window bits give raw deflate, as the zip entry
    // needs.
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw Error("无法压缩工作簿部件");
    // deflateBound plus a small margin for the flush marker lets a single deflate call take all
    // the input.
    std::string output(deflateBound(&stream, uLong(input.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = uInt(output.size());
    int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    output.resize(stream.total_out);
    output.shrink_to_fit();  // kept until the package is written
    deflateEnd(&stream);
    // Z_FINISH must reach the stream's end and a sync flush must return Z_OK; anything else means
    // the output did not complete.
    if (result != (last ? Z_STREAM_END : Z_OK)) throw Error("无法压缩工作簿部件");
    return output;
}

// A non-zero crc continues an earlier CRC over the new bytes, as finish does for the last chunk.
std::uint32_t crc_of(const std::string& input, std::uint32_t crc = 0) {
    return std::uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(input.data()), uInt(input.size())));
}

}  // namespace

DeflatedPart::DeflatedPart() = default;

// Each chunk task still running is waited for, so none is left working when the part is destroyed.
DeflatedPart::~DeflatedPart() {
    for (auto& chunk : pending_)
        if (chunk.valid()) chunk.wait();
}

void DeflatedPart::write(std::string text) {
    // The first text is moved in rather than copied, so a writer handing over chunk_size pieces
    // never copies them.
    if (chunk_.empty()) chunk_ = std::move(text);
    else chunk_ += text;
    if (chunk_.size() < chunk_size) return;
    // At most half the hardware threads, and never fewer than 2 (hardware_concurrency may report
    // 0), chunks are deflated at once. When the limit is reached, write waits for the oldest,
    // which also bounds memory.
    auto limit = std::max<std::size_t>(2, std::thread::hardware_concurrency() / 2);
    while (pending_.size() >= limit) collect_oldest();
    // The lambda owns the chunk's text, since chunk_ is reused for the next text as soon as it is
    // cleared.
    pending_.push_back(std::async(std::launch::async, [input = std::move(chunk_)] {
        return Chunk{deflate_chunk(input, false), crc_of(input), input.size()};
    }));
    chunk_.clear();
}

void DeflatedPart::collect_oldest() {
    // Chunks are collected in the order they were queued, so their outputs line up in text order.
    auto chunk = pending_.front().get();
    pending_.pop_front();
    data_.compressed_size += chunk.compressed.size();
    data_.compressed.push_back(std::move(chunk.compressed));
    // crc32_combine joins the CRC so far with the chunk's own using the chunk's length. With A
    // written before and chunk B, it gives the CRC of A followed by B without reading the bytes
    // again.
    data_.crc = std::uint32_t(crc32_combine(data_.crc, chunk.crc, z_off_t(chunk.size)));
    data_.size += chunk.size;
}

void DeflatedPart::finish() {
    while (!pending_.empty()) collect_oldest();
    // The remaining text, even when empty, is deflated with Z_FINISH, so the stream always ends
    // with a final block.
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
        // Open resets the position, so libzip can read the part again from its first byte.
        source->piece = 0;
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        std::size_t n = 0;
        // Copies across piece boundaries until length is filled or every piece is used; 0 is
        // returned once all are read.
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
        // Declaring the method as deflate, with both sizes and the CRC, makes libzip write the
        // bytes as they are without compressing them again; the modification time is the moment of
        // writing.
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
        stat->size = data.size;
        stat->comp_size = data.compressed_size;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = data.crc;
        stat->mtime = std::time(nullptr);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, buffer, length);
    // Frees the state that add allocated; libzip sends this command when it drops the source.
    case ZIP_SOURCE_FREE: delete source; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    // Commands not listed in the bitmap are answered as not supported.
    default: zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

void ZipWriter::add(const std::string& name, DeflatedPart& part) {
    // The data moves out of the part into deflated_, a list, so the pointer held by DeflatedSource
    // stays valid until zip_close reads it.
    deflated_.push_back(std::move(part.data_));
    auto* state = new DeflatedSource{&deflated_.back()};
    auto* source = zip_source_function(archive_, deflated_source, state);
    if (!source) {
        // No source was made, so no FREE command will ever come to delete the state.
        delete state;
        cannot_write(target_, archive_);
    }
    if (zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // Freeing the source sends it FREE, which deletes the state.
        zip_source_free(source);
        cannot_write(target_, archive_);
    }
}

void ZipWriter::commit() {
    // zip_close writes the whole archive, reading every buffer and source only now; archive_ is
    // cleared only after success, so a failed close is discarded by the destructor.
    if (zip_close(archive_) != 0) cannot_write(target_, archive_);
    archive_ = nullptr;
    std::error_code error;
    // The target is replaced only after the complete archive has been written to the temporary
    // file.
    std::filesystem::rename(temp_, target_, error);
    if (error)
        throw Error(os::writing_failure_kind(error), "无法写入 " + target_.string() + ": " + error.message(), target_);
}

}  // namespace xl
