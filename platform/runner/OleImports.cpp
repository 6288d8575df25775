// ole32.dll: the component services, by the host's own.
#include "platform/runner/ComObjects.h"
#include "platform/runner/Imports.h"

namespace Runner
{

namespace
{

GUID ReadGuid(Address address, const char *what)
{
    GUID guid;
    uint8_t bytes[16];
    ReadMemory(address, bytes, sizeof bytes, what);
    guid.Data1 = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
                 static_cast<uint32_t>(bytes[3]) << 24;
    guid.Data2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    guid.Data3 = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
    for (int i = 0; i < 8; i++)
        guid.Data4[i] = bytes[8 + i];
    return guid;
}

uint32_t CoInitializeImport(const Arguments &a)
{
    if (a[0] != 0)
        return static_cast<uint32_t>(E_INVALIDARG); // reserved: must be null
    return static_cast<uint32_t>(CoInitialize(nullptr));
}

uint32_t CoCreateInstanceImport(const Arguments &a)
{
    GUID classId = ReadGuid(a[0], "CoCreateInstance's class"),
         iid = ReadGuid(a[3], "CoCreateInstance's interface");
    if (a[4] == 0)
        return static_cast<uint32_t>(E_POINTER);
    // An outer object of the program cannot aggregate a host object: the
    // host answers as it does to any outer object.
    void *object = nullptr;
    HRESULT result = CoCreateInstance(classId, a[1] == 0 ? nullptr : reinterpret_cast<LPUNKNOWN>(1),
                                      a[2], iid, &object);
    Address pointer = 0;
    if (SUCCEEDED(result)) {
        pointer = ProgramInterface(static_cast<IUnknown *>(object), iid);
        if (pointer == 0) {
            static_cast<IUnknown *>(object)->Release();
            result = E_NOINTERFACE;
        }
    }
    WriteWord(a[4], pointer, "CoCreateInstance's object pointer");
    return static_cast<uint32_t>(result);
}

const ImportDefinition Imports[] = {
    {"CoCreateInstance", 5, CoCreateInstanceImport},
    {"CoInitialize", 1, CoInitializeImport},
};

} // namespace

const ImportLibrary Ole32Library = {"ole32.dll", StandardCall, Imports,
                                    sizeof Imports / sizeof Imports[0]};

} // namespace Runner
