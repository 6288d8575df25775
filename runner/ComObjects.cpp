#include "runner/ComObjects.h"

#include "runner/ImportSignature.h"
#include "runner/Imports.h"
#include "runner/ProgramText.h"
#include "runner/WindowBridge.h"

#include <string.h>

namespace Runner
{

namespace
{

enum InterfaceKind { UnknownInterface, ShellLinkInterface, PersistFileInterface, KindCount };

// One interface pointer held by the program: [method table][unused].
struct ProgramObject {
    Address address; // 0: a free entry
    InterfaceKind kind;
    void *native;
    ULONG references; // the program's references through this pointer
};

enum { MaxObjects = 16, ObjectSize = 8 };
ProgramObject Objects[MaxObjects];
// Each entry keeps its place in the runner's memory once made.
Address ObjectPlaces[MaxObjects];
Address MethodTables[KindCount];

ProgramObject &ObjectOf(const Arguments &a, const char *method)
{
    Address self = a[0];
    for (ProgramObject &object : Objects)
        if (object.address != 0 && object.address == self)
            return object;
    FailRun("%s was called on 0x%08x, which is no object that the runner handed out", method, self);
}

IShellLinkA *Link(const Arguments &a, const char *method)
{
    return static_cast<IShellLinkA *>(ObjectOf(a, method).native);
}

IPersistFile *File(const Arguments &a, const char *method)
{
    return static_cast<IPersistFile *>(ObjectOf(a, method).native);
}

uint32_t Result(HRESULT result)
{
    return static_cast<uint32_t>(result);
}

// The interfaces as reports name a method with the one that declares it
// (IPersist::GetClassID, also in IPersistFile's table).
template <typename Interface> constexpr const char *InterfaceName = nullptr;
template <> constexpr const char *InterfaceName<IPersist> = "IPersist";
template <> constexpr const char *InterfaceName<IPersistFile> = "IPersistFile";
template <> constexpr const char *InterfaceName<IShellLinkA> = "IShellLinkA";

template <typename Method> struct MethodOf;
template <typename Interface, typename... Parameters>
struct MethodOf<HRESULT (Interface::*)(Parameters...)> {
    using Declarer = Interface;
};

// A method passed straight through to the host's object: the program's
// object first, then the arguments as the host's operations take them.
template <typename Interface, typename... Parameters, size_t... Indexes>
uint32_t CallMethodThrough(HRESULT (Interface::*method)(Parameters...), const Arguments &a,
                           std::index_sequence<Indexes...>)
{
    Interface *self = static_cast<Interface *>(ObjectOf(a, ImportLabel(a.import()).get()).native);
    CarriedArguments<1, void, Parameters...> carried(a);
    HRESULT result = (self->*method)(carried.template At<1 + static_cast<int>(Indexes)>()...);
    carried.Finish(SUCCEEDED(result));
    return Result(result);
}

template <auto Method> uint32_t MethodThrough(const Arguments &a)
{
    return CallMethodThrough(Method, a, ParameterIndexes(Method));
}

// The row of a method passed straight through, with a name for each of its
// parameters after the object.
template <auto Method, typename... Names>
constexpr ImportDefinition MethodPassedThrough(const char *name, Names... parameters)
{
    constexpr int count = Signature<decltype(Method)>::argumentCount;
    static_assert(sizeof...(Names) + 1 == count, "a name for each parameter");
    static_assert(count <= MaxImportParameters, "no more parameters than a row names");
    using Interface = typename MethodOf<decltype(Method)>::Declarer;
    static_assert(InterfaceName<Interface> != nullptr, "an interface that reports name");
    return {
        name, count, MethodThrough<Method>, InterfaceName<Interface>, {"object", parameters...}};
}

// ---- IUnknown

uint32_t QueryInterface(const Arguments &a)
{
    IUnknown *self = static_cast<IUnknown *>(ObjectOf(a, "IUnknown::QueryInterface").native);
    if (a[2] == 0)
        return Result(E_POINTER);
    GUID iid = ReadGuid(a[1], "QueryInterface's interface");
    void *native = nullptr;
    HRESULT result = self->QueryInterface(iid, &native);
    return Result(HandInterface(result, native, iid, a[2]));
}

uint32_t AddRef(const Arguments &a)
{
    ProgramObject &object = ObjectOf(a, "IUnknown::AddRef");
    object.references++;
    return static_cast<IUnknown *>(object.native)->AddRef();
}

uint32_t Release(const Arguments &a)
{
    ProgramObject &object = ObjectOf(a, "IUnknown::Release");
    ULONG count = static_cast<IUnknown *>(object.native)->Release();
    // The pointer is the program's no more once it released all it took.
    if (--object.references == 0)
        object = {0, UnknownInterface, nullptr, 0};
    return count;
}

// ---- IShellLinkA

// A text that a method writes into the program's buffer `buffer` of `room`
// bytes: `call(text, hostRoom)` writes it into the runner's buffer first.
template <typename Call> uint32_t TextOut(Address buffer, uint32_t room, Call call)
{
    char text[ProgramTextRoom] = "";
    int hostRoom =
        static_cast<int>(room) > ProgramTextRoom ? ProgramTextRoom : static_cast<int>(room);
    HRESULT result = call(buffer == 0 ? nullptr : text, hostRoom);
    if (buffer != 0 && hostRoom > 0)
        CopyToProgram(buffer, text, static_cast<uint32_t>(strnlen(text, hostRoom - 1)) + 1,
                      static_cast<uint32_t>(hostRoom), LastImportCalled());
    return Result(result);
}

// The methods that take a text, or write one into a buffer with its room.
template <HRESULT (IShellLinkA::*Method)(LPSTR, int)> uint32_t GetText(const Arguments &a)
{
    IShellLinkA *link = Link(a, LastImportCalled());
    return TextOut(a[1], a[2], [&](LPSTR text, int room) { return (link->*Method)(text, room); });
}

template <HRESULT (IShellLinkA::*Method)(LPCSTR)> uint32_t SetText(const Arguments &a)
{
    ProgramText text(a[1], LastImportCalled());
    return Result((Link(a, LastImportCalled())->*Method)(text.get()));
}

uint32_t GetPath(const Arguments &a)
{
    if (a[3] != 0)
        FailRun("IShellLinkA::GetPath with find data is not implemented by the runner");
    IShellLinkA *link = Link(a, LastImportCalled());
    return TextOut(a[1], a[2],
                   [&](LPSTR text, int room) { return link->GetPath(text, room, nullptr, a[4]); });
}

// ---- IPersist, IPersistFile

uint32_t Load(const Arguments &a)
{
    ProgramWideText name(a[1], "IPersistFile::Load's file name");
    return Result(File(a, "IPersistFile::Load")->Load(name.get(), a[2]));
}

uint32_t Save(const Arguments &a)
{
    ProgramWideText name(a[1], "IPersistFile::Save's file name");
    return Result(File(a, "IPersistFile::Save")->Save(name.get(), static_cast<BOOL>(a[2])));
}

uint32_t SaveCompleted(const Arguments &a)
{
    ProgramWideText name(a[1], "IPersistFile::SaveCompleted's file name");
    return Result(File(a, "IPersistFile::SaveCompleted")->SaveCompleted(name.get()));
}

// Methods whose arguments the runner cannot carry across (item ID lists, a
// name allocated by the component services): a call ends the run.
#define UNSUPPORTED(Interface, Method)                                                             \
    uint32_t Method(const Arguments &)                                                             \
    {                                                                                              \
        FailRun(#Interface "::" #Method " is not implemented by the runner");                      \
    }
UNSUPPORTED(IShellLinkA, GetIDList)
UNSUPPORTED(IShellLinkA, SetIDList)
UNSUPPORTED(IShellLinkA, GetIconLocation)
UNSUPPORTED(IShellLinkA, SetIconLocation)
UNSUPPORTED(IShellLinkA, SetRelativePath)
UNSUPPORTED(IPersistFile, GetCurFile)
#undef UNSUPPORTED

// The method tables in the interfaces' documented order, each method's
// argument count from its prototype (the object first).
constexpr ImportDefinition UnknownMethods[] = {
    Handled<decltype(&IUnknown::QueryInterface)>("QueryInterface", QueryInterface),
    Handled<decltype(&IUnknown::AddRef)>("AddRef", AddRef),
    Handled<decltype(&IUnknown::Release)>("Release", Release),
};

constexpr ImportDefinition ShellLinkMethods[] = {
    Handled<decltype(&IShellLinkA::GetPath)>("GetPath", GetPath),
    Handled<decltype(&IShellLinkA::GetIDList)>("GetIDList", GetIDList),
    Handled<decltype(&IShellLinkA::SetIDList)>("SetIDList", SetIDList),
    Handled<decltype(&IShellLinkA::GetDescription)>("GetDescription",
                                                    GetText<&IShellLinkA::GetDescription>),
    Handled<decltype(&IShellLinkA::SetDescription)>("SetDescription",
                                                    SetText<&IShellLinkA::SetDescription>),
    Handled<decltype(&IShellLinkA::GetWorkingDirectory)>(
        "GetWorkingDirectory", GetText<&IShellLinkA::GetWorkingDirectory>),
    Handled<decltype(&IShellLinkA::SetWorkingDirectory)>(
        "SetWorkingDirectory", SetText<&IShellLinkA::SetWorkingDirectory>),
    Handled<decltype(&IShellLinkA::GetArguments)>("GetArguments",
                                                  GetText<&IShellLinkA::GetArguments>),
    Handled<decltype(&IShellLinkA::SetArguments)>("SetArguments",
                                                  SetText<&IShellLinkA::SetArguments>),
    MethodPassedThrough<&IShellLinkA::GetHotkey>("GetHotkey", "value"),
    MethodPassedThrough<&IShellLinkA::SetHotkey>("SetHotkey", "key"),
    MethodPassedThrough<&IShellLinkA::GetShowCmd>("GetShowCmd", "value"),
    MethodPassedThrough<&IShellLinkA::SetShowCmd>("SetShowCmd", "command"),
    Handled<decltype(&IShellLinkA::GetIconLocation)>("GetIconLocation", GetIconLocation),
    Handled<decltype(&IShellLinkA::SetIconLocation)>("SetIconLocation", SetIconLocation),
    Handled<decltype(&IShellLinkA::SetRelativePath)>("SetRelativePath", SetRelativePath),
    MethodPassedThrough<&IShellLinkA::Resolve>("Resolve", "window", "flags"),
    Handled<decltype(&IShellLinkA::SetPath)>("SetPath", SetText<&IShellLinkA::SetPath>),
};

constexpr ImportDefinition PersistFileMethods[] = {
    MethodPassedThrough<&IPersistFile::GetClassID>("GetClassID", "identifier"),
    MethodPassedThrough<&IPersistFile::IsDirty>("IsDirty"),
    Handled<decltype(&IPersistFile::Load)>("Load", Load),
    Handled<decltype(&IPersistFile::Save)>("Save", Save),
    Handled<decltype(&IPersistFile::SaveCompleted)>("SaveCompleted", SaveCompleted),
    Handled<decltype(&IPersistFile::GetCurFile)>("GetCurFile", GetCurFile),
};

Address MakeMethodTable(const char *interfaceName, const ImportDefinition *methods, int count)
{
    const int unknownCount = sizeof UnknownMethods / sizeof UnknownMethods[0];
    Address table = RunnerMemory(4u * static_cast<uint32_t>(unknownCount + count), interfaceName);
    for (int i = 0; i < unknownCount + count; i++) {
        const ImportDefinition &method =
            i < unknownCount ? UnknownMethods[i] : methods[i - unknownCount];
        Address entry = BindOperation(interfaceName, method, StandardCall);
        WriteRunnerMemory(table + 4u * static_cast<uint32_t>(i), &entry, sizeof entry,
                          "a method table");
    }
    return table;
}

Address MethodTable(InterfaceKind kind)
{
    if (MethodTables[kind] != 0)
        return MethodTables[kind];
    switch (kind) {
    case ShellLinkInterface:
        MethodTables[kind] = MakeMethodTable("IShellLinkA", ShellLinkMethods,
                                             sizeof ShellLinkMethods / sizeof ShellLinkMethods[0]);
        break;
    case PersistFileInterface:
        MethodTables[kind] =
            MakeMethodTable("IPersistFile", PersistFileMethods,
                            sizeof PersistFileMethods / sizeof PersistFileMethods[0]);
        break;
    default:
        MethodTables[kind] = MakeMethodTable("IUnknown", nullptr, 0);
        break;
    }
    return MethodTables[kind];
}

// The program's pointer for a host interface, or 0 for a kind it does not know.
Address ProgramInterface(void *native, REFIID iid)
{
    InterfaceKind kind;
    if (iid == IID_IUnknown)
        kind = UnknownInterface;
    else if (iid == IID_IShellLinkA)
        kind = ShellLinkInterface;
    else if (iid == IID_IPersistFile || iid == IID_IPersist)
        kind = PersistFileInterface; // IPersistFile begins with IPersist's table
    else
        return 0;
    Address table = MethodTable(kind);
    for (ProgramObject &object : Objects) {
        if (object.address != 0)
            continue;
        int index = static_cast<int>(&object - Objects);
        if (ObjectPlaces[index] == 0)
            ObjectPlaces[index] = RunnerMemory(ObjectSize, "a component object");
        object = {ObjectPlaces[index], kind, native, 1};
        WriteRunnerMemory(object.address, &table, sizeof table, "a component object");
        return object.address;
    }
    FailRun("the program holds more than %d component interfaces", MaxObjects);
}

} // namespace

GUID ReadGuid(Address address, const char *what)
{
    GUID guid;
    ReadMemory(address, &guid, sizeof guid, what); // the same layout, little-endian
    return guid;
}

HRESULT HandInterface(HRESULT result, void *native, REFIID iid, Address pointerOut)
{
    Address pointer = 0;
    if (SUCCEEDED(result)) {
        pointer = ProgramInterface(native, iid);
        if (pointer == 0) {
            static_cast<IUnknown *>(native)->Release();
            result = E_NOINTERFACE;
        }
    }
    WriteWord(pointerOut, pointer, "an interface pointer");
    return result;
}

} // namespace Runner
