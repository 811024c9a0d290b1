/*
 * Builds, reads, re-stubs and extracts car installers. An installer is a stub of exactly
 * PAYLOAD_OFFSET bytes followed by a payload made of a header, a table of size and name records,
 * and the file data. Encoding writes little-endian 32-bit fields itself. Reading and extraction go
 * through the installer's own C payload functions, wrapped in OpenPayload so the stream is closed
 * on every exit. BuildInstaller and Restub check their inputs before writing and write the result
 * through WriteFileAtomically. Every failure is thrown as Error with a message.
 */
#include "pack.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fatal.h"
#include "payload.h"
#include "sys.h"


namespace fs = std::filesystem;

namespace carpack {
namespace {

// Writes the least significant byte first, so 0x01020304 becomes 04 03 02 01.
void PutLE32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The path is taken as UTF-8 through u8path. An empty file gives an empty vector, while a file
// that cannot be opened or read throws.
std::vector<uint8_t> ReadWholeFile(const std::string &path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in)
        throw Error("cannot open '" + path + "'");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Error("cannot read '" + path + "'");
    return bytes;
}

// Each byte is cast to unsigned char before tolower, because tolower is undefined for negative
// char values other than EOF. Names are compared through this lowercased form.
std::string Lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The extraction state over an open installer, header read and table checked.
struct OpenPayload {
    // The zero initialisation leaves stream null until PayloadOpen sets it, and the destructor
    // closes it only when it is not null.
    Extraction x{};
    explicit OpenPayload(const std::string &installer)
    {
        if (PayloadOpen(&x, installer.c_str(), PAYLOAD_OFFSET) != CORE_OK)
            throw Error("cannot open '" + installer + "'");
        int rc = PayloadReadHeader(&x);
        if (rc != CORE_OK) {
            // The destructor never runs for a constructor that throws, so the stream is closed by
            // hand before each throw.
            fclose(x.stream);
            throw Error("'" + installer + "' has no usable payload: " + FatalText(rc));
        }
        // The installer extracts nothing for a negative count; here it would
        // make a negative payload size.
        if (x.header.count < 0) {
            fclose(x.stream);
            throw Error("'" + installer + "' has no usable payload: negative entry count (" +
                        std::to_string(x.header.count) + ")");
        }
    }
    // ExtractAll sets stream to null after PayloadExtract, so the stream is not closed a second
    // time here.
    ~OpenPayload()
    {
        if (x.stream)
            fclose(x.stream);
    }
};

}  // namespace

// kind, serial and count come first, then one record per name: its size, followed by the name
// zero-padded or truncated to PAYLOAD_NAME_SIZE bytes. sizes must have at least as many elements
// as names, because it is indexed without a check.
std::vector<uint8_t> EncodePayloadHeader(uint32_t kind, uint32_t serial, const std::vector<std::string> &names,
                                         const std::vector<uint32_t> &sizes)
{
    std::vector<uint8_t> out;
    PutLE32(out, kind);
    PutLE32(out, serial);
    PutLE32(out, static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        PutLE32(out, sizes[i]);
        char name[PAYLOAD_NAME_SIZE] = {};
        std::memcpy(name, names[i].data(), std::min<size_t>(names[i].size(), PAYLOAD_NAME_SIZE));
        out.insert(out.end(), name, name + PAYLOAD_NAME_SIZE);
    }
    return out;
}

std::vector<uint8_t> EncodePayload(uint32_t kind, uint32_t serial, const std::vector<Entry> &entries)
{
    std::vector<std::string> names;
    std::vector<uint32_t> sizes;
    for (const Entry &e : entries) {
        names.push_back(e.name);
        // The cast keeps only the low 32 bits of each size. For BuildInstaller, CheckEntries has
        // already rejected sizes of 2 GiB and above.
        sizes.push_back(static_cast<uint32_t>(e.data.size()));
    }
    std::vector<uint8_t> out = EncodePayloadHeader(kind, serial, names, sizes);
    for (const Entry &e : entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

// Names are checked in order for length, then safety, then a case-insensitive repeat, then size;
// the first failure throws. For example, "Readme.TXT" after "readme.txt" is rejected.
void CheckEntries(const std::vector<std::string> &names, const std::vector<uint64_t> &sizes)
{
    std::vector<std::string> seen;
    for (size_t i = 0; i < names.size(); i++) {
        const std::string &name = names[i];
        if (name.size() > PAYLOAD_NAME_SIZE)
            throw Error("name '" + name + "' is longer than 12 characters");
        if (!PayloadNameIsSafe(name.c_str()))
            throw Error("name '" + name + "' is not a plain file name");
        if (std::find(seen.begin(), seen.end(), Lower(name)) != seen.end())
            throw Error("name '" + name + "' is given twice");
        // 0x80000000 is 2^31, the first size too large for the int32_t size that PayloadInfo::Item
        // holds.
        if (sizes[i] >= 0x80000000ull)
            throw Error("'" + name + "' is 2 GiB or larger");
        seen.push_back(Lower(name));
    }
}

PayloadInfo ReadPayload(const std::string &installer)
{
    OpenPayload p(installer);
    PayloadInfo info;
    info.kind = p.x.header.kind;
    info.serial = p.x.header.serial;
    // Data starts after the header and the whole table. The sum is computed in 64 bits, so a large
    // count cannot overflow it.
    int64_t data = PAYLOAD_HEADER_SIZE + int64_t{PAYLOAD_RECORD_SIZE} * p.x.header.count;
    unsigned char record[PAYLOAD_RECORD_SIZE];
    for (int32_t i = 0; i < p.x.header.count; i++) {
        SysSeek(p.x.stream, p.x.table_pos + int64_t{PAYLOAD_RECORD_SIZE} * i);
        // A short read of any record throws at once.
        if (fread(record, 1, sizeof record, p.x.stream) != sizeof record)
            throw Error("'" + installer + "' changed while it was read");
        PayloadEntry e;
        PayloadDecodeEntry(record, &e);
        info.items.push_back({e.name, e.size, data});
        // Offsets accumulate. With sizes 10 and 20 and data starting at D, the offsets are D and
        // D+10, and info.size becomes D+30.
        data += e.size;
    }
    info.size = data;
    return info;
}

std::vector<uint8_t> ReadStub(const std::string &stub)
{
    std::vector<uint8_t> bytes = ReadWholeFile(stub);
    // The size must be exact because the installer looks for its payload at the fixed
    // PAYLOAD_OFFSET.
    if (bytes.size() != static_cast<size_t>(PAYLOAD_OFFSET))
        throw Error("stub '" + stub + "' is " + std::to_string(bytes.size()) +
                    " bytes; a stub must be exactly " + std::to_string(PAYLOAD_OFFSET));
    return bytes;
}

void WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes)
{
    fs::path target = fs::u8path(path);
    fs::path temp = target;
    // The temporary file sits next to the target, so the rename stays within the same folder.
    temp += ".carpack-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();  // what the stream still holds is written, or fails, here
        // A failure to open, write or close the stream all land here; the partial temporary file
        // is removed before throwing.
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw Error("cannot write '" + path + "'");
        }
    }
    std::error_code ec;
    // std::filesystem::rename replaces an existing target. On failure, the same error_code is
    // reused for the cleanup.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw Error("cannot write '" + path + "'");
    }
}

void BuildInstaller(const std::string &stub, uint32_t kind, uint32_t serial,
                    const std::vector<std::string> &files, const std::string &out)
{
    std::vector<std::string> names;
    std::vector<uint64_t> sizes;
    for (const std::string &file : files) {
        std::error_code ec;
        uint64_t size = fs::file_size(fs::u8path(file), ec);
        if (ec)
            throw Error("cannot read '" + file + "'");
        // Only the final path component is stored, so files in different folders that share a name
        // clash in CheckEntries.
        names.push_back(fs::u8path(file).filename().u8string());
        sizes.push_back(size);
    }
    CheckEntries(names, sizes);
    std::vector<uint8_t> bytes = ReadStub(stub);
    std::vector<Entry> entries;
    for (size_t i = 0; i < files.size(); i++)
        entries.push_back({names[i], ReadWholeFile(files[i])});
    std::vector<uint8_t> payload = EncodePayload(kind, serial, entries);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    WriteFileAtomically(out, bytes);
}

void Restub(const std::string &old_installer, const std::string &stub, const std::string &out)
{
    // ReadPayload checks the table and gives the payload's size. Only that many bytes after
    // PAYLOAD_OFFSET are copied, so anything behind the payload in the old file is dropped.
    PayloadInfo info = ReadPayload(old_installer);
    std::vector<uint8_t> bytes = ReadStub(stub);
    std::vector<uint8_t> old = ReadWholeFile(old_installer);
    auto begin = old.begin() + PAYLOAD_OFFSET;
    bytes.insert(bytes.end(), begin, begin + info.size);
    WriteFileAtomically(out, bytes);
}

void ExtractAll(const std::string &installer, const std::string &folder)
{
    OpenPayload p(installer);
    // The +1 leaves room for the terminator in the fixed dest array.
    if (folder.size() + 1 > sizeof p.x.dest)
        throw Error("folder path too long");
    std::strcpy(p.x.dest, folder.c_str());
    // With a null callback, no progress is reported.
    int rc = PayloadExtract(&p.x, nullptr, nullptr);
    p.x.stream = nullptr;  // closed by the extraction
    if (rc != CORE_OK)
        throw Error(std::string("extraction into '") + folder + "' failed: " + FatalText(rc));
}

}  // namespace carpack
