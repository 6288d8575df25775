// ole32.dll: the component services, by the host's own.
#include "runner/ComObjects.h"
#include "runner/Imports.h"

namespace Runner
{

namespace
{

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
    return static_cast<uint32_t>(HandInterface(result, object, iid, a[4]));
}

const ImportDefinition Imports[] = {
    {"CoCreateInstance", 5, CoCreateInstanceImport},
    {"CoInitialize", 1, CoInitializeImport},
};

} // namespace

const ImportLibrary Ole32Library = {"ole32.dll", StandardCall, Imports,
                                    sizeof Imports / sizeof Imports[0]};

} // namespace Runner
