/*
 * Loads a 32-bit x86 Windows GUI executable into the emulated memory and keeps a host copy of it
 * for resource lookups. LoadImage reads the file under a size bound. PlaceImage checks the
 * headers, builds a zero-filled host copy holding the headers and sections, and places it at its
 * own base or at the fallback base, relocating it there. It then binds imports through BindImport
 * and maps the pages with their protections, copying in only the pages the loader wrote. The copy,
 * its written-page marks, the resource directory's range and the mapping live in file-scope state
 * that FindImageResource reads and UnloadImage releases, so a later load replaces the earlier one.
 */
#include "runner/PeImage.h"

#include "platform/WinApiExtras.h"
#include "platform/declarations/Codepage.h"
#include "runner/Imports.h"
#include "runner/PeFormat.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Runner
{

namespace
{

// The resource type that LoadImageBytes requires entry 1 of, named in its refusal as the
// application manifest.
const uint16_t ResourceManifest = 24;
const uint32_t PageSize = 0x1000;
// Larger files are not programs of this kind.
const size_t LargestFile = 64u << 20;
// Where a program goes whose own base is taken or out of reach.
const Address FallbackBase = 0x10000000;
// Names of more imports than this that the runner lacks are counted, not listed.
const uint32_t ListedMissingImports = 8;
// Bounds on what an image may hold, far above any program of this kind: the
// loader's work stays linear in the file and small.
const uint32_t MostSections = 96;
// Counted across the whole import table, not per DLL.
const uint32_t MostImportedDlls = 64;
const uint32_t MostImports = 4096;
// A name may take this many bytes before its terminator, so ImageText searches 256 bytes for the
// zero.
const uint32_t LongestImportName = 255;

// The loaded image as the loader built it, kept for its resources.
uint8_t *ImageBytes = nullptr;
// The image's size rounded up to whole pages; ImageBytes and the emulated mapping both have this
// length.
uint32_t ImageSize = 0;
// The pages of the image that the loader wrote: only they are copied into the
// emulated memory, which starts zeroed, so that a large image with little in
// it costs what its file costs.
uint8_t *WrittenPages = nullptr;
// Offset and size of the resource directory inside the image; both are zero when the image has
// none or its range lies outside the image, and FindImageResource then finds nothing.
uint32_t ResourceRva = 0, ResourceSize = 0;
// Where the image is mapped in the emulated memory, while it is.
Address MappedBase = 0;
// Set by PlaceImage as soon as the place is taken, so UnloadImage releases it even when a later
// step refuses.
uint32_t MappedSize = 0;

// Little-endian, as every PE field is: the bytes 0x34 0x12 read as 0x1234.
uint16_t Get16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Writes the least significant byte first, the inverse of Get32.
void Put32(uint8_t *p, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The format attribute lets the compiler check the arguments against the format; returning false
// lets each check end its function with a single return.
bool Refuse(char *error, size_t room, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
bool Refuse(char *error, size_t room, const char *format, ...)
{
    va_list values;
    va_start(values, format);
    vsnprintf(error, room, format, values);
    va_end(values);
    return false;
}

// Marks every page the range touches: rva 0x0FFE with size 4 ends at 0x1001, so pages 0 and 1 are
// marked. Callers check the range with InImage first, since the marks array has one byte per image
// page.
void NoteWritten(uint32_t rva, uint32_t size)
{
    if (size == 0)
        return;
    for (uint32_t page = rva / PageSize; page <= (rva + size - 1) / PageSize; page++)
        WrittenPages[page] = 1;
}

// A range of the image, checked against its size.
bool InImage(uint32_t rva, uint32_t size)
{
    // Subtracting instead of adding avoids a wrap: with ImageSize 0x3000, rva 0x2FFC and size 4
    // pass (4 ≤ 4) and size 5 fails, and a huge rva fails on the first test before the
    // subtraction.
    return rva <= ImageSize && size <= ImageSize - rva;
}

// A zero-terminated name inside the image of at most `longest` bytes, or null.
const char *ImageText(uint32_t rva, uint32_t longest)
{
    if (rva >= ImageSize)
        return nullptr;
    // The search stops at the image's end or after longest + 1 bytes, whichever comes first, so a
    // name of exactly `longest` bytes still finds its terminator.
    uint32_t room = ImageSize - rva < longest + 1 ? ImageSize - rva : longest + 1;
    if (memchr(ImageBytes + rva, 0, room) == nullptr)
        return nullptr;
    return reinterpret_cast<const char *>(ImageBytes + rva);
}

// What a file that is no regular file is, for the refusal.
const char *KindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The program file, opened as the imports open files: without waiting on a
// named pipe or a device, and only a regular file is read; anything else is
// refused at once, named.
bool ReadFile(const char *path, uint8_t **bytes, size_t *size, char *error, size_t room)
{
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of any child process.
    int file = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Only a regular file that another process holds a lease on refuses an
    // open that may not wait; the kernel bounds the wait of the second open.
    if (file < 0 && errno == EWOULDBLOCK)
        file = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return Refuse(error, room, "%s cannot be read: %s", path, strerror(errno));
    struct stat status;
    if (fstat(file, &status) != 0) {
        int reason = errno;
        close(file);
        return Refuse(error, room, "%s cannot be read: %s", path, strerror(reason));
    }
    if (!S_ISREG(status.st_mode)) {
        close(file);
        return Refuse(error, room, "%s is %s: the runner runs only a regular file", path,
                      KindOfFile(status.st_mode));
    }
    // An early refusal by the size the file claims; the read loop enforces the same bound on what
    // actually arrives.
    if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > LargestFile) {
        close(file);
        return Refuse(error, room, "%s is larger than any program the runner runs", path);
    }
    // One byte beyond the bound lets the loop tell a file that grew past the limit from one that
    // ends exactly at it.
    uint8_t *data = static_cast<uint8_t *>(malloc(LargestFile + 1));
    size_t length = 0;
    bool failed = data == nullptr;
    // The file may grow while it is read: never more than the bound and a byte.
    while (!failed && length <= LargestFile) {
        ssize_t got = read(file, data + length, LargestFile + 1 - length);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file and ends the read as a success; a negative count other than EINTR
        // fails it.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        length += static_cast<size_t>(got);
    }
    // Saved before close, which may change errno.
    int reason = errno;
    close(file);
    if (failed) {
        const char *why = data == nullptr ? "no memory" : strerror(reason);
        free(data);
        return Refuse(error, room, "%s cannot be read: %s", path, why);
    }
    if (length > LargestFile) {
        free(data);
        return Refuse(error, room, "%s is larger than any program the runner runs", path);
    }
    *bytes = data;
    *size = length;
    return true;
}

// Values read from the COFF and optional headers; directories and sections point into the file's
// bytes, so they are valid only while PlaceImage holds that buffer.
struct Headers {
    uint16_t machine, sectionCount, characteristics, subsystem;
    uint32_t entry, base, sectionAlignment, imageSize, headersSize, stackReserve;
    uint32_t directoryCount;
    const uint8_t *directories;
    const uint8_t *sections;
};

bool ReadHeaders(const uint8_t *file, size_t size, Headers *h, char *error, size_t room)
{
    const uint8_t elfMagic[4] = {0x7F, 'E', 'L', 'F'};
    if (size >= sizeof elfMagic && memcmp(file, elfMagic, sizeof elfMagic) == 0)
        return Refuse(error, room, "a Linux program, not a Windows one: run it as it is");
    if (size < 0x40 || file[0] != 'M' || file[1] != 'Z')
        return Refuse(error, room, "not a Windows program: no MZ header");
    // The offset of the PE signature, stored at 0x3C of the MZ header; the 0x40 size check above
    // makes this read safe.
    uint32_t pe = Get32(file + 0x3C);
    // Twenty-four bytes cover the four-byte signature and the 20-byte COFF header; comparing size
    // - pe avoids wrapping the sum.
    if (pe > size || size - pe < 24 || memcmp(file + pe, "PE\0\0", 4) != 0)
        return Refuse(error, room, "not a Windows program: no PE header");
    const uint8_t *coff = file + pe + 4;
    h->machine = Get16(coff);
    h->sectionCount = Get16(coff + 2);
    uint16_t optionalSize = Get16(coff + 16);
    h->characteristics = Get16(coff + 18);
    if (h->machine == IMAGE_FILE_MACHINE_AMD64 || h->machine == IMAGE_FILE_MACHINE_ARM64)
        return Refuse(error, room, "a 64-bit program: only 32-bit x86 programs run here");
    if (h->machine != IMAGE_FILE_MACHINE_I386)
        return Refuse(error, room,
                      "a program for another processor (machine 0x%04x): only 32-bit x86 "
                      "programs run here",
                      h->machine);
    const uint8_t *optional = coff + 20;
    size_t optionalAt = pe + 24;
    // Ninety-six bytes are the fixed PE32 fields read below, ahead of the data directories.
    if (optionalSize < 96 || optionalAt + optionalSize > size)
        return Refuse(error, room, "the optional header is cut short");
    if (Get16(optional) != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return Refuse(error, room, "not PE32 (optional header magic 0x%03x)", Get16(optional));
    if (!(h->characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) ||
        (h->characteristics & IMAGE_FILE_DLL))
        return Refuse(error, room, "not an executable program (characteristics 0x%04x)",
                      h->characteristics);
    h->entry = Get32(optional + 16);
    h->base = Get32(optional + 28);
    h->sectionAlignment = Get32(optional + 32);
    h->imageSize = Get32(optional + 56);
    h->headersSize = Get32(optional + 60);
    h->subsystem = Get16(optional + 68);
    h->stackReserve = Get32(optional + 72);
    h->directoryCount = Get32(optional + 92);
    h->directories = optional + 96;
    if (h->subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI)
        return Refuse(error, room, "the program is for subsystem %u, not the Windows GUI (2)",
                      h->subsystem);
    // The count is clamped to the directories the optional header really holds: a 224-byte header
    // holds (224 - 96) / 8 = 16 eight-byte entries.
    if (h->directoryCount > (optionalSize - 96u) / 8)
        h->directoryCount = (optionalSize - 96u) / 8;
    size_t sectionsAt = optionalAt + optionalSize;
    if (h->sectionCount > MostSections)
        return Refuse(error, room, "the program has %u sections; the runner loads at most %u",
                      h->sectionCount, MostSections);
    // Each section header is 40 bytes; the section count is at most MostSections here, so the
    // product cannot wrap.
    if (sectionsAt + 40u * h->sectionCount > size)
        return Refuse(error, room, "the section table is cut short");
    h->sections = file + sectionsAt;
    // Alignment below a page would break the page-based mapping, and imageSize ≤ LargestFile keeps
    // the host copy bounded.
    if (h->sectionAlignment < PageSize || h->imageSize == 0 || h->imageSize > LargestFile ||
        h->headersSize > h->imageSize || h->headersSize > size)
        return Refuse(error, room, "the image layout is not one Windows loads");
    return true;
}

// A directory beyond the clamped count reads as rva 0 and size 0, which every caller treats as
// absent.
void Directory(const Headers &h, int index, uint32_t *rva, uint32_t *size)
{
    *rva = *size = 0;
    if (static_cast<uint32_t>(index) < h.directoryCount) {
        *rva = Get32(h.directories + 8 * index);
        *size = Get32(h.directories + 8 * index + 4);
    }
}

bool BuildImage(const uint8_t *file, size_t size, const Headers &h, LoadedImage *image, char *error,
                size_t room)
{
    // Any earlier load's copy is freed first, so repeated loads replace it.
    free(ImageBytes);
    free(WrittenPages);
    // Rounded up to a page: 0x2345 becomes 0x3000.
    ImageSize = (h.imageSize + PageSize - 1) & ~(PageSize - 1);
    ImageBytes = static_cast<uint8_t *>(calloc(ImageSize, 1));
    WrittenPages = static_cast<uint8_t *>(calloc(ImageSize / PageSize, 1));
    if (ImageBytes == nullptr || WrittenPages == nullptr)
        return Refuse(error, room, "no memory for the image");
    // ReadHeaders checked headersSize against both the file and the image size.
    memcpy(ImageBytes, file, h.headersSize);
    NoteWritten(0, h.headersSize);
    image->codeBegin = image->codeEnd = 0;
    for (uint32_t i = 0; i < h.sectionCount; i++) {
        const uint8_t *s = h.sections + 40 * i;
        uint32_t virtualSize = Get32(s + 8), rva = Get32(s + 12);
        uint32_t rawSize = Get32(s + 16), rawAt = Get32(s + 20);
        // A section without a virtual size takes its raw size; the file's
        // padding beyond the virtual size is not loaded.
        uint32_t span = virtualSize != 0 ? virtualSize : rawSize;
        // Only raw bytes present in the file are copied; the rest of the span stays zero from
        // calloc.
        uint32_t copied = rawSize < span ? rawSize : span;
        if (!InImage(rva, span) || rawAt > size || copied > size - rawAt)
            return Refuse(error, room, "section %.8s lies outside the image or the file",
                          reinterpret_cast<const char *>(s));
        memcpy(ImageBytes + rva, file + rawAt, copied);
        NoteWritten(rva, copied);
        // The code range is the union of every executable section's span, as offsets here;
        // MapImage adds the base. codeEnd == 0 marks that none was seen yet.
        if (Get32(s + 36) & IMAGE_SCN_MEM_EXECUTE) {
            Address begin = rva, end = rva + span;
            if (image->codeEnd == 0 || begin < image->codeBegin)
                image->codeBegin = begin;
            if (end > image->codeEnd)
                image->codeEnd = end;
        }
    }
    return true;
}

// Moves the image from its own base to `base` by its relocation blocks.
bool Relocate(const Headers &h, Address base, char *error, size_t room)
{
    uint32_t rva, size;
    Directory(h, IMAGE_DIRECTORY_ENTRY_BASERELOC, &rva, &size);
    if ((h.characteristics & IMAGE_FILE_RELOCS_STRIPPED) || size == 0)
        return Refuse(error, room, "the image cannot stay at 0x%08x and has no relocations",
                      h.base);
    if (!InImage(rva, size))
        return Refuse(error, room, "the relocations lie outside the image");
    // Unsigned arithmetic wraps, so one delta serves moves up or down: from 0x00400000 to
    // 0x10000000 the delta is 0x0FC00000, and a stored 0x00401000 becomes 0x10001000.
    uint32_t delta = base - h.base;
    for (uint32_t at = 0; at + 8 <= size;) {
        // Each block starts with its page offset and its total size, followed by 16-bit entries
        // carrying a kind in the top four bits and an offset within the page in the low twelve.
        uint32_t page = Get32(ImageBytes + rva + at), blockSize = Get32(ImageBytes + rva + at + 4);
        // A block under eight bytes would never advance `at`, and one past the directory would
        // read outside it.
        if (blockSize < 8 || blockSize > size - at)
            return Refuse(error, room, "a relocation block is malformed");
        for (uint32_t entry = 8; entry + 2 <= blockSize; entry += 2) {
            uint16_t value = Get16(ImageBytes + rva + at + entry);
            uint16_t kind = value >> 12;
            uint32_t target = page + (value & 0xFFF);
            // This kind is padding that keeps a block's size a multiple of four.
            if (kind == IMAGE_REL_BASED_ABSOLUTE)
                continue;
            if (kind != IMAGE_REL_BASED_HIGHLOW || !InImage(target, 4))
                return Refuse(error, room, "relocation type %u at 0x%08x is not one for i386", kind,
                              target);
            Put32(ImageBytes + target, Get32(ImageBytes + target) + delta);
            // Marked so that MapImage copies the patched page even if no section wrote it.
            NoteWritten(target, 4);
        }
        at += blockSize;
    }
    return true;
}

// Binds every import by DLL and name; every one that the runner lacks is named.
bool BindImports(const Headers &h, char *error, size_t room)
{
    uint32_t rva, size;
    Directory(h, IMAGE_DIRECTORY_ENTRY_IMPORT, &rva, &size);
    if (size == 0)
        return true;
    char missing[1024] = "";
    size_t used = 0;
    uint32_t missingCount = 0, importCount = 0;
    // Each descriptor is 20 bytes: the name table's offset at 0, the DLL name at 12 and the
    // address table at 16.
    for (uint32_t d = rva, dllCount = 0;; d += 20, dllCount++) {
        if (!InImage(d, 20))
            return Refuse(error, room, "the import table lies outside the image");
        // Checked before reading the descriptor, so at most MostImportedDlls descriptors are read
        // and the walk ends even without a terminator.
        if (dllCount == MostImportedDlls)
            return Refuse(error, room,
                          "the import table names more than %u DLLs; the runner loads at most "
                          "%u",
                          MostImportedDlls, MostImportedDlls);
        const uint8_t *descriptor = ImageBytes + d;
        uint32_t names = Get32(descriptor), dllName = Get32(descriptor + 12);
        uint32_t addresses = Get32(descriptor + 16);
        // The all-zero descriptor ends the table.
        if (dllName == 0 && addresses == 0)
            break;
        const char *dll = ImageText(dllName, LongestImportName);
        if (dll == nullptr)
            return Refuse(error, room,
                          "an import's DLL name lies outside the image or is longer than %u "
                          "bytes",
                          LongestImportName);
        // Without a separate name table, the address table's entries are read as the names.
        if (names == 0)
            names = addresses;
        for (uint32_t i = 0;; i++) {
            if (!InImage(names + 4 * i, 4) || !InImage(addresses + 4 * i, 4))
                return Refuse(error, room, "the imports of %s lie outside the image", dll);
            // Bit 31 marks an import by ordinal; otherwise the value is the offset of a two-byte
            // hint followed by the name, hence thunk + 2.
            uint32_t thunk = Get32(ImageBytes + names + 4 * i);
            if (thunk == 0)
                break;
            if (++importCount > MostImports)
                return Refuse(error, room,
                              "the import table names more than %u operations; the runner "
                              "binds at most %u",
                              MostImports, MostImports);
            char ordinalName[16];
            const char *name = ordinalName;
            Address entry = 0;
            // Ordinals are only named as "#N"; entry stays 0, so they are counted with the unbound
            // ones.
            if (thunk & 0x80000000u) {
                snprintf(ordinalName, sizeof ordinalName, "#%u", thunk & 0xFFFF);
            } else {
                name = ImageText(thunk + 2, LongestImportName);
                if (name == nullptr)
                    return Refuse(error, room,
                                  "an import name of %s lies outside the image or is longer "
                                  "than %u bytes",
                                  dll, LongestImportName);
                entry = BindImport(dll, name);
            }
            if (entry == 0) {
                // Only the first ListedMissingImports names are listed. snprintf returns the
                // length it wanted, so after a cut `used` may reach the buffer's size, and the
                // check then stops further appends.
                if (missingCount++ < ListedMissingImports && used < sizeof missing)
                    used += static_cast<size_t>(snprintf(missing + used, sizeof missing - used,
                                                         "%s%s!%s", used ? ", " : "", dll, name));
                // Binding goes on after a failure so the refusal can name every unbound import at
                // once.
                continue;
            }
            // Writes the bound address into the import address table slot that the program calls
            // through.
            Put32(ImageBytes + addresses + 4 * i, entry);
            NoteWritten(addresses + 4 * i, 4);
        }
    }
    if (missingCount > 0)
        return Refuse(error, room,
                      "the program imports %u operation%s that the runner does not "
                      "implement: %s%s",
                      missingCount, missingCount == 1 ? "" : "s", missing,
                      missingCount > ListedMissingImports ? ", ..." : "");
    return true;
}

// Maps the image with the protections of its pages: the headers and what no
// section covers read-only, each section as its flags say. One mapping for
// each run of pages alike, so that no protection is set twice.
bool MapImage(const Headers &h, Address base, LoadedImage *image, char *error, size_t room)
{
    // Each page gets one access kind; pages no section covers keep 0, read-only.
    const uint32_t pageCount = ImageSize / PageSize;
    enum : uint8_t { Writable = 1, Executable = 2 };
    uint8_t *access = static_cast<uint8_t *>(calloc(pageCount, 1));
    if (access == nullptr)
        return Refuse(error, room, "no memory for the image");
    for (uint32_t i = 0; i < h.sectionCount; i++) {
        const uint8_t *s = h.sections + 40 * i;
        uint32_t rva = Get32(s + 12), virtualSize = Get32(s + 8), flags = Get32(s + 36);
        uint32_t span = virtualSize ? virtualSize : Get32(s + 16);
        // A protection can only be set per page, so a section must begin on one.
        if (rva % PageSize != 0) {
            free(access);
            return Refuse(error, room, "section %.8s does not start on a page",
                          reinterpret_cast<const char *>(s));
        }
        // BuildImage found the section inside the image.
        uint8_t kind = static_cast<uint8_t>((flags & IMAGE_SCN_MEM_WRITE ? Writable : 0) |
                                            (flags & IMAGE_SCN_MEM_EXECUTE ? Executable : 0));
        // Computed in 64 bits so rva + span cannot wrap: rva 0x1000 and span 0x1801 give last 3,
        // covering pages 1 and 2. Where sections share a page, the later one's kind wins.
        uint32_t last = static_cast<uint32_t>((uint64_t{rva} + span + PageSize - 1) / PageSize);
        for (uint32_t page = rva / PageSize; page < last && page < pageCount; page++)
            access[page] = kind;
    }
    // Drops the plain mapping PlaceImage took to claim the place, so each run can be mapped again
    // with its own protections.
    UnmapMemory(base, ImageSize);
    bool mapped = true;
    // Runs of equal kind become single mappings: kinds 0, 2, 2, 1 make three mappings.
    for (uint32_t first = 0; first < pageCount && mapped;) {
        uint32_t end = first + 1;
        while (end < pageCount && access[end] == access[first])
            end++;
        mapped = MapMemory(base + first * PageSize, (end - first) * PageSize,
                           access[first] & Writable, access[first] & Executable);
        first = end;
    }
    free(access);
    if (!mapped)
        return Refuse(error, room, "no room for the image");
    // Only runs of written pages are copied; the others stay as the zeroed emulated memory left
    // them.
    for (uint32_t first = 0; first < pageCount;) {
        uint32_t end = first + 1;
        while (end < pageCount && WrittenPages[end] == WrittenPages[first])
            end++;
        if (WrittenPages[first])
            WriteRunnerMemory(base + first * PageSize, ImageBytes + first * PageSize,
                              (end - first) * PageSize, "the program's image");
        first = end;
    }
    image->base = base;
    image->size = ImageSize;
    image->entry = base + h.entry;
    image->stackReserve = h.stackReserve;
    // Offsets become addresses; with no executable section both stay 0 and so become the base.
    image->codeBegin += base;
    image->codeEnd += base;
    return true;
}

// Resource directories: entries of names first, then of ids.
struct ResourceEntry {
    uint32_t name;  // high bit: a name string at the offset; else an id
    uint32_t child; // high bit: a subdirectory at the offset; else a data entry
};

// A directory has a 16-byte header, then 8-byte entries; the entry must lie both inside the image
// and inside the resource directory's range.
bool ResourceEntryAt(uint32_t directory, int index, ResourceEntry *entry)
{
    // Directory offsets are relative to the resource directory's start, not to the image.
    uint32_t at = ResourceRva + directory + 16 + 8u * static_cast<uint32_t>(index);
    if (!InImage(at, 8) || at + 8 > ResourceRva + ResourceSize)
        return false;
    entry->name = Get32(ImageBytes + at);
    entry->child = Get32(ImageBytes + at + 4);
    return true;
}

int ResourceEntryCount(uint32_t directory)
{
    uint32_t at = ResourceRva + directory;
    if (!InImage(at, 16) || directory + 16 > ResourceSize)
        return 0;
    // The named and the id entries, counted at offsets 12 and 14 of the header.
    return Get16(ImageBytes + at + 12) + Get16(ImageBytes + at + 14);
}

// A stored name as ANSI; false when it does not fit or lies outside.
bool ResourceName(uint32_t offset, char *out, size_t room)
{
    uint32_t at = ResourceRva + offset;
    if (!InImage(at, 2))
        return false;
    uint16_t length = Get16(ImageBytes + at);
    // Every unit needs at least one byte plus the terminator, so a name longer than the room is
    // refused before converting.
    if (!InImage(at + 2, 2u * length) || length + 1u > room)
        return false;
    size_t used = 0;
    for (uint16_t i = 0; i < length; i++) {
        char bytes[2];
        size_t size = EncodeAnsi(Get16(ImageBytes + at + 2 + 2 * i), bytes);
        if (size == 0)
            bytes[size++] = '?';
        // A two-byte character can still overrun the room after the early check.
        if (used + size + 1 > room)
            return false;
        memcpy(out + used, bytes, size);
        used += size;
    }
    out[used] = '\0';
    return true;
}

// The subdirectory of `directory` for a name or an id.
bool FindResourceChild(uint32_t directory, bool byId, uint16_t id, const char *name,
                       uint32_t *child, char *storedName, size_t storedNameRoom)
{
    int count = ResourceEntryCount(directory);
    for (int i = 0; i < count; i++) {
        ResourceEntry entry;
        if (!ResourceEntryAt(directory, i, &entry))
            return false;
        char stored[256];
        bool named = entry.name & 0x80000000u;
        if (byId) {
            if (named || (entry.name & 0xFFFF) != id)
                continue;
            snprintf(stored, sizeof stored, "#%u", id);
        } else if (!named || !ResourceName(entry.name & 0x7FFFFFFF, stored, sizeof stored) ||
                   strcasecmp(stored, name) != 0) {
            continue;
        }
        *child = entry.child;
        if (storedName != nullptr && storedNameRoom > 0)
            snprintf(storedName, storedNameRoom, "%s", stored);
        return true;
    }
    return false;
}

// Reads a "#N" name as its number.
bool OrdinalName(const char *name, uint16_t *id)
{
    // "#123" reads as 123; a lone "#", any non-digit, or a value above 0xFFFF is refused.
    if (name[0] != '#' || name[1] == '\0')
        return false;
    unsigned long value = 0;
    for (const char *c = name + 1; *c; c++) {
        // Stopping once the value passes 0xFFFF keeps the accumulation from overflowing: "#70000"
        // reaches 70000 and is refused after the loop.
        if (*c < '0' || *c > '9' || value > 0xFFFF)
            return false;
        value = value * 10 + static_cast<unsigned long>(*c - '0');
    }
    if (value > 0xFFFF)
        return false;
    *id = static_cast<uint16_t>(value);
    return true;
}

} // namespace

// Walks three levels: type, then name, then the first language, whose data entry gives the bytes.
// The data pointer points into ImageBytes and stays valid until the next load or UnloadImage.
bool FindImageResource(uint16_t type, const char *name, const uint8_t **data, size_t *size,
                       char *storedName, size_t storedNameRoom)
{
    if (ImageBytes == nullptr || ResourceSize == 0)
        return false;
    uint32_t typeDirectory, nameDirectory;
    // The type entry must lead to a subdirectory, flagged by bit 31.
    if (!FindResourceChild(0, true, type, nullptr, &typeDirectory, nullptr, 0) ||
        !(typeDirectory & 0x80000000u))
        return false;
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    uint16_t id = 0;
    // A name pointer below 0x10000 carries an integer id, as in Windows resource calls; a "#N"
    // string is looked up as id N too.
    bool byId = value < 0x10000 || OrdinalName(name, &id);
    if (value < 0x10000)
        id = static_cast<uint16_t>(value);
    if (!FindResourceChild(typeDirectory & 0x7FFFFFFF, byId, id, byId ? nullptr : name,
                           &nameDirectory, storedName, storedNameRoom) ||
        !(nameDirectory & 0x80000000u))
        return false;
    // The first language.
    ResourceEntry language;
    // The language level must end in a data entry, so a set bit 31 refuses.
    if (ResourceEntryCount(nameDirectory & 0x7FFFFFFF) == 0 ||
        !ResourceEntryAt(nameDirectory & 0x7FFFFFFF, 0, &language) ||
        (language.child & 0x80000000u))
        return false;
    // A data entry holds the data's image offset at 0 and its size at 4; unlike the directory
    // offsets, that offset is relative to the image.
    uint32_t at = ResourceRva + language.child;
    if (!InImage(at, 16))
        return false;
    uint32_t dataRva = Get32(ImageBytes + at), dataSize = Get32(ImageBytes + at + 4);
    if (!InImage(dataRva, dataSize))
        return false;
    *data = ImageBytes + dataRva;
    *size = dataSize;
    return true;
}

namespace
{

// Maps and binds the image whose file is at hand.
bool PlaceImage(const uint8_t *file, size_t size, LoadedImage *image, char *error, size_t errorRoom)
{
    Headers h;
    if (!ReadHeaders(file, size, &h, error, errorRoom) ||
        !BuildImage(file, size, h, image, error, errorRoom))
        return false;

    // At its own base when that place is free, else moved.
    Address base = h.base;
    // Its own base is kept only when it is a multiple of 64 KiB, not below 0x10000, the whole
    // image lies below RunnerBase and the place can be mapped.
    bool atOwnBase = base % 0x10000 == 0 && base >= 0x10000 && base < RunnerBase &&
                     ImageSize <= RunnerBase - base && MapMemory(base, ImageSize);
    if (!atOwnBase) {
        base = FallbackBase;
        if (!MapMemory(base, ImageSize))
            return Refuse(error, errorRoom, "no room for the image");
    }
    MappedBase = base;
    MappedSize = ImageSize;
    // Relocation happens only after a move; an image without relocations can then only be refused.
    if (!atOwnBase && !Relocate(h, base, error, errorRoom))
        return false;
    if (!BindImports(h, error, errorRoom) || !MapImage(h, base, image, error, errorRoom))
        return false;
    // Read last, so FindImageResource in LoadImageBytes sees this image's resources.
    Directory(h, IMAGE_DIRECTORY_ENTRY_RESOURCE, &ResourceRva, &ResourceSize);
    if (!InImage(ResourceRva, ResourceSize))
        ResourceRva = ResourceSize = 0;
    return true;
}

} // namespace

bool LoadImage(const char *path, LoadedImage *image, char *error, size_t errorRoom)
{
    uint8_t *file = nullptr;
    size_t size = 0;
    // The file's buffer is freed after loading, since the host copy holds all that later lookups
    // need.
    if (!ReadFile(path, &file, &size, error, errorRoom))
        return false;
    bool loaded = LoadImageBytes(file, size, image, error, errorRoom);
    free(file);
    return loaded;
}

// Resets all state, so FindImageResource finds nothing until the next load.
void UnloadImage()
{
    if (MappedSize != 0)
        UnmapMemory(MappedBase, MappedSize);
    MappedBase = MappedSize = 0;
    free(ImageBytes);
    free(WrittenPages);
    ImageBytes = WrittenPages = nullptr;
    ImageSize = ResourceRva = ResourceSize = 0;
}

bool LoadImageBytes(const uint8_t *file, size_t size, LoadedImage *image, char *error,
                    size_t errorRoom)
{
    if (!PlaceImage(file, size, image, error, errorRoom))
        return false;
    const uint8_t *manifest;
    size_t manifestSize;
    // Looks up id 1 of the manifest type, passing the id as an integer-valued pointer; a missing
    // or empty manifest refuses the program after it was placed.
    if (!FindImageResource(ResourceManifest, reinterpret_cast<const char *>(1), &manifest,
                           &manifestSize, nullptr, 0) ||
        manifestSize == 0)
        return Refuse(error, errorRoom,
                      "the program carries no application manifest (resource 1 of type 24)");
    return true;
}

} // namespace Runner
