// The component services and the shell's link object: CoInitialize,
// CoCreateInstance for CLSID_ShellLink, and an object with IShellLinkA and
// IPersistFile whose Save writes a shell link file.
#include "platform/WinApiExtras.h"

#include "platform/host/HostFileWrite.h"
#include "platform/host/HostPaths.h"
#include "platform/host/LinkFile.h"
#include "platform/host/NotImplemented.h"
#include "platform/declarations/Codepage.h"

#include <errno.h>
#include <fcntl.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

thread_local int ComInitializations = 0;

// Copies a text into a fixed property; false, leaving it unchanged, when it does not fit.
template <size_t Room> bool SetText(char (&field)[Room], const char *text)
{
    if (!text)
        return false;
    size_t length = strlen(text);
    if (length >= Room)
        return false;
    memcpy(field, text, length + 1);
    return true;
}

HRESULT GetText(const char *field, char *out, int size)
{
    if (!out || size <= 0)
        return E_INVALIDARG;
    size_t length = strlen(field);
    if (length >= static_cast<size_t>(size))
        length = static_cast<size_t>(size) - 1;
    memcpy(out, field, length);
    out[length] = '\0';
    return S_OK;
}

// The answer of a method that this link object lacks, said where it happens.
HRESULT NotImplemented(const char *method)
{
    ReportNotImplemented(method);
    return E_NOTIMPL;
}

// What the link records of its target: attributes, times, size and the
// volume's serial number, all zero for a target that is not there.
void DescribeTarget(const char *target, LinkProperties &link)
{
    ResolvedPath resolved;
    // The volume is known by its drive even when the target is not there yet.
    const char root[4] = {target[0], ':', '\\', '\0'};
    if (target[0] && target[1] == ':' && ResolveAnsiPath(root, resolved) == ERROR_SUCCESS) {
        uint64_t device = static_cast<uint64_t>(resolved.status.st_dev);
        link.driveSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    }
    if (ResolveAnsiPath(target, resolved) != ERROR_SUCCESS)
        return;
    if (!resolved.exists)
        return;
    const struct stat &status = resolved.status;
    link.targetAttributes =
        S_ISDIR(status.st_mode) ? LinkFileAttributeDirectory : LinkFileAttributeArchive;
    if (IsReadOnly(status))
        link.targetAttributes |= LinkFileAttributeReadOnly;
    struct timespec modified = ModificationTime(status);
    struct timespec accessed = AccessTime(status);
    link.creationTime = FileTimeOf(modified.tv_sec, modified.tv_nsec);
    link.accessTime = FileTimeOf(accessed.tv_sec, accessed.tv_nsec);
    link.writeTime = link.creationTime;
    if (S_ISREG(status.st_mode))
        link.targetSize = static_cast<DWORD>(status.st_size);
}

class ShellLink final : public IShellLinkA, public IPersistFile
{
  public:
    // IUnknown, shared by both interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IShellLinkA)
            *object = static_cast<IShellLinkA *>(this);
        else if (iid == IID_IPersistFile || iid == IID_IPersist)
            *object = static_cast<IPersistFile *>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --References;
        if (left == 0) {
            this->~ShellLink();
            free(this);
        }
        return left;
    }

    // IShellLinkA: the target, the working folder and the description.
    HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int size, WIN32_FIND_DATAA *, DWORD) override
    {
        HRESULT result = GetText(Path, file, size);
        return result == S_OK && !Path[0] ? S_FALSE : result;
    }
    // The target made full, as Windows' link object makes it: from the
    // current folder (or the drive's) when relative, with backslashes. A
    // target that cannot be made full is kept as given, and Save refuses it.
    HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) override
    {
        char full[MAX_PATH];
        if (!file || strlen(file) >= MAX_PATH)
            return E_INVALIDARG;
        DWORD error = FullAnsiPath(file, full, sizeof full);
        HRESULT result = Set(Path, error == ERROR_SUCCESS ? full : file);
        if (result == S_OK)
            PathError = *file ? error : ERROR_SUCCESS;
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int size) override
    {
        return GetText(Description, name, size);
    }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) override
    {
        return Set(Description, name);
    }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR dir, int size) override
    {
        return GetText(WorkingFolder, dir, size);
    }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR dir) override
    {
        return Set(WorkingFolder, dir);
    }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int *showCmd) override
    {
        if (!showCmd)
            return E_INVALIDARG;
        *showCmd = ShowCommand;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int showCmd) override
    {
        ShowCommand = showCmd;
        Dirty = true;
        return S_OK;
    }
    // The rest of IShellLinkA: an item ID list, arguments, a hotkey, an icon,
    // a relative path and resolving the link.
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE *) override
    {
        return NotImplemented("IShellLinkA::GetIDList");
    }
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override
    {
        return NotImplemented("IShellLinkA::SetIDList");
    }
    HRESULT STDMETHODCALLTYPE GetArguments(LPSTR, int) override
    {
        return NotImplemented("IShellLinkA::GetArguments");
    }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR) override
    {
        return NotImplemented("IShellLinkA::SetArguments");
    }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD *) override
    {
        return NotImplemented("IShellLinkA::GetHotkey");
    }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD) override
    {
        return NotImplemented("IShellLinkA::SetHotkey");
    }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR, int, int *) override
    {
        return NotImplemented("IShellLinkA::GetIconLocation");
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR, int) override
    {
        return NotImplemented("IShellLinkA::SetIconLocation");
    }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR, DWORD) override
    {
        return NotImplemented("IShellLinkA::SetRelativePath");
    }
    HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override
    {
        return NotImplemented("IShellLinkA::Resolve");
    }

    // IPersistFile
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID *classId) override
    {
        if (!classId)
            return E_POINTER;
        *classId = CLSID_ShellLink;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return Dirty ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override
    {
        return NotImplemented("IPersistFile::Load");
    }
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) override;
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR *) override
    {
        return NotImplemented("IPersistFile::GetCurFile");
    }

  private:
    template <size_t Room> HRESULT Set(char (&field)[Room], const char *text)
    {
        if (!SetText(field, text))
            return E_INVALIDARG;
        Dirty = true;
        return S_OK;
    }

    ULONG References = 1;
    char Path[MAX_PATH] = "";
    DWORD PathError = ERROR_SUCCESS; // why the target is not a full local path
    char WorkingFolder[MAX_PATH] = "";
    char Description[INFOTIPSIZE] = "";
    int ShowCommand = SW_SHOWNORMAL;
    bool Dirty = false;
    char CurrentFile[HostPathRoom] = "";
};

HRESULT ShellLink::Save(LPCOLESTR fileName, BOOL remember)
{
    if (!fileName)
        return E_INVALIDARG;
    // Every buffer here is the call's own (some 40 KiB of stack with
    // DescribeTarget's), never shared by calls on two threads.
    char windowsPath[HostPathRoom];
    if (!Utf16ToUtf8(fileName, windowsPath, sizeof windowsPath, TextFit::WholeOrEmpty))
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    ResolvedPath file;
    DWORD error = ResolveWindowsPath(windowsPath, file);
    if (error == ERROR_SUCCESS && (file.trailingSeparator || file.isRoot))
        error = ERROR_INVALID_NAME;
    if (error != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(error);
    // A folder, a named pipe, a device or a read-only file of that name is
    // not replaced.
    if (file.exists && (!S_ISREG(file.status.st_mode) || IsReadOnly(file.status)))
        return E_ACCESSDENIED;

    // A link is never written without the target it was given.
    if (PathError != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(PathError);
    LinkProperties link = {Path, WorkingFolder, Description, 0, 0, 0, 0, 0, 0, ShowCommand};
    DescribeTarget(Path, link);
    uint8_t bytes[16384];
    size_t size = ComposeLinkFile(link, bytes, sizeof bytes);
    if (size == 0)
        return E_FAIL;

    // Written where no name shows it and put in place whole.
    HostFileWrite output;
    int cause = BeginFileWrite(output, file.folder, 0666);
    if (cause == 0 && !WriteAll(output.descriptor, bytes, size)) {
        cause = errno;
        AbandonFileWrite(output);
    } else if (cause == 0) {
        cause = FinishFileWrite(output, file.host);
    }
    if (cause == ENAMETOOLONG)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (cause != 0)
        return HRESULT_FROM_WIN32(WindowsErrorOf(cause, ERROR_PATH_NOT_FOUND));
    if (remember) {
        snprintf(CurrentFile, sizeof CurrentFile, "%s", windowsPath);
        Dirty = false;
    }
    return S_OK;
}

} // namespace

HRESULT WINAPI CoInitialize(LPVOID)
{
    return ComInitializations++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize()
{
    if (ComInitializations > 0)
        ComInitializations--;
}

HRESULT WINAPI CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID iid,
                                LPVOID *object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (ComInitializations == 0)
        return CO_E_NOTINITIALIZED;
    if (classId != CLSID_ShellLink || !(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Allocated by the C library, so that the program needs no C++ runtime.
    void *memory = malloc(sizeof(ShellLink));
    if (!memory)
        return E_OUTOFMEMORY;
    ShellLink *link = new (memory) ShellLink;
    HRESULT result = link->QueryInterface(iid, object);
    link->Release(); // the interface asked for holds the only reference
    return result;
}
