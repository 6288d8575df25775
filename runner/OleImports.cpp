// ole32.dll: the component services, by the host's own.
#include "runner/ComObjects.h"
#include "runner/ImportSignature.h"
#include "runner/Imports.h"

namespace Runner
{

namespace
{

// The operations, by their Windows names: neither is the host's as it is.
namespace Ole32
{

uint32_t CoInitialize(const Arguments &a)
{
    if (a[0] != 0)
        return static_cast<uint32_t>(E_INVALIDARG); // reserved: must be null
    return static_cast<uint32_t>(::CoInitialize(nullptr));
}

uint32_t CoCreateInstance(const Arguments &a)
{
    GUID classId = ReadGuid(a[0], "CoCreateInstance's class"),
         iid = ReadGuid(a[3], "CoCreateInstance's interface");
    if (a[4] == 0)
        return static_cast<uint32_t>(E_POINTER);
    // An outer object of the program cannot aggregate a host object: the
    // host answers as it does to any outer object.
    void *object = nullptr;
    HRESULT result = ::CoCreateInstance(
        classId, a[1] == 0 ? nullptr : reinterpret_cast<LPUNKNOWN>(1), a[2], iid, &object);
    return static_cast<uint32_t>(HandInterface(result, object, iid, a[4]));
}

} // namespace Ole32

constexpr ImportDefinition Imports[] = {
    Handled<decltype(::CoCreateInstance)>("CoCreateInstance", Ole32::CoCreateInstance, "class",
                                          "outer", "context", "interface", "object"),
    Handled<decltype(::CoInitialize)>("CoInitialize", Ole32::CoInitialize, "reserved"),
};

} // namespace

const ImportLibrary Ole32Library = {"ole32.dll", StandardCall, Imports,
                                    sizeof Imports / sizeof Imports[0]};

} // namespace Runner
