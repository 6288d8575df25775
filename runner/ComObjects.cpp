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

// The interfaces that the runner hands out. IPersist has its own table, as
// the program asked for it: IPersistFile's methods are not in it.
enum InterfaceKind {
    UnknownInterface,
    ShellLinkInterface,
    PersistInterface,
    PersistFileInterface,
    KindCount
};

// The interfaces as reports name them, and a method with the one that
// declares it (IPersist::GetClassID, also in IPersistFile's table).
template <typename Interface> constexpr const char *InterfaceName = nullptr;
template <> constexpr const char *InterfaceName<IUnknown> = "IUnknown";
template <> constexpr const char *InterfaceName<IPersist> = "IPersist";
template <> constexpr const char *InterfaceName<IPersistFile> = "IPersistFile";
template <> constexpr const char *InterfaceName<IShellLinkA> = "IShellLinkA";

const char *const KindNames[KindCount] = {InterfaceName<IUnknown>, InterfaceName<IShellLinkA>,
                                          InterfaceName<IPersist>, InterfaceName<IPersistFile>};

// Whether a method that `declarer` declares is one of interface `kind`'s:
// IUnknown's are every interface's, IPersist's also IPersistFile's.
bool HasMethodsOf(InterfaceKind kind, const char *declarer)
{
    if (strcmp(declarer, KindNames[kind]) == 0 || strcmp(declarer, InterfaceName<IUnknown>) == 0)
        return true;
    return kind == PersistFileInterface && strcmp(declarer, InterfaceName<IPersist>) == 0;
}

// One interface pointer held by the program: [method table][unused]. The
// host's pointer is of the object's own interface.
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

// The program's object that a method was called on, which must be one that
// the runner handed out and of an interface that has the method: a method of
// one interface called with another's object (or through a slot past a
// table) ends the run, naming both.
ProgramObject &ObjectOf(const Arguments &a)
{
    Address self = a[0];
    ImportLabel method(a.import());
    for (ProgramObject &object : Objects) {
        if (object.address == 0 || object.address != self)
            continue;
        if (!HasMethodsOf(object.kind, a.import().interfaceName))
            FailRun("%s was called on 0x%08x, which is an %s object: %s has no such method "
                    "(last import called: %s)",
                    method.get(), self, KindNames[object.kind], KindNames[object.kind],
                    LastImportCalled());
        return object;
    }
    FailRun("%s was called on 0x%08x, which is no object that the runner handed out", method.get(),
            self);
}

// The host's pointer of an object as the interface `Interface`, which the
// object's own interface derives from (ObjectOf checked it): never a cast to
// an interface that the object is not.
template <typename Interface, typename Own> Interface *Upcast(Own *own)
{
    if constexpr (std::is_base_of_v<Interface, Own>)
        return own;
    else
        FailRun("an %s object taken as %s", InterfaceName<Own>, InterfaceName<Interface>);
}

template <typename Interface> Interface *NativeAs(const ProgramObject &object)
{
    switch (object.kind) {
    case ShellLinkInterface:
        return Upcast<Interface>(static_cast<IShellLinkA *>(object.native));
    case PersistInterface:
        return Upcast<Interface>(static_cast<IPersist *>(object.native));
    case PersistFileInterface:
        return Upcast<Interface>(static_cast<IPersistFile *>(object.native));
    default:
        return Upcast<Interface>(static_cast<IUnknown *>(object.native));
    }
}

// The host's object that a method of `Interface` was called on.
template <typename Interface> Interface *Self(const Arguments &a)
{
    return NativeAs<Interface>(ObjectOf(a));
}

uint32_t Result(HRESULT result)
{
    return static_cast<uint32_t>(result);
}

template <typename Method> struct MethodOf;
template <typename Interface, typename Result, typename... Parameters>
struct MethodOf<Result (Interface::*)(Parameters...)> {
    using Declarer = Interface;
};

// A method passed straight through to the host's object: the program's
// object first, then the arguments as the host's operations take them.
template <typename Interface, typename... Parameters, size_t... Indexes>
uint32_t CallMethodThrough(HRESULT (Interface::*method)(Parameters...), const Arguments &a,
                           std::index_sequence<Indexes...>)
{
    Interface *self = Self<Interface>(a);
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
    return {name,
            count,
            MethodThrough<Method>,
            InterfaceName<Interface>,
            {"object", parameters...},
            DescribeCall<decltype(Method)>};
}

// The row of a method with a handler of its own; `Method` is the host
// method's type (decltype(&IShellLinkA::GetPath)).
template <typename Method, typename... Names>
constexpr ImportDefinition HandledMethod(const char *name, ImportHandler handler,
                                         Names... parameters)
{
    using Interface = typename MethodOf<Method>::Declarer;
    static_assert(InterfaceName<Interface> != nullptr, "an interface that reports name");
    static_assert(sizeof...(Names) + 1 == Signature<Method>::argumentCount,
                  "a name for each parameter");
    return {name,
            Signature<Method>::argumentCount,
            handler,
            InterfaceName<Interface>,
            {"object", parameters...},
            DescribeCall<Method>};
}

// ---- IUnknown

uint32_t QueryInterface(const Arguments &a)
{
    IUnknown *self = Self<IUnknown>(a);
    if (a[2] == 0)
        return Result(E_POINTER);
    GUID iid = ReadGuid(a[1], "QueryInterface's interface");
    void *native = nullptr;
    HRESULT result = self->QueryInterface(iid, &native);
    return Result(HandInterface(result, native, iid, a[2]));
}

uint32_t AddRef(const Arguments &a)
{
    ProgramObject &object = ObjectOf(a);
    object.references++;
    return NativeAs<IUnknown>(object)->AddRef();
}

uint32_t Release(const Arguments &a)
{
    ProgramObject &object = ObjectOf(a);
    ULONG count = NativeAs<IUnknown>(object)->Release();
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
    IShellLinkA *link = Self<IShellLinkA>(a);
    return TextOut(a[1], a[2], [&](LPSTR text, int room) { return (link->*Method)(text, room); });
}

template <HRESULT (IShellLinkA::*Method)(LPCSTR)> uint32_t SetText(const Arguments &a)
{
    IShellLinkA *link = Self<IShellLinkA>(a);
    ProgramText text(a[1], LastImportCalled());
    return Result((link->*Method)(text.get()));
}

uint32_t GetPath(const Arguments &a)
{
    IShellLinkA *link = Self<IShellLinkA>(a);
    if (a[3] != 0)
        FailRun("IShellLinkA::GetPath with find data is not implemented by the runner");
    return TextOut(a[1], a[2],
                   [&](LPSTR text, int room) { return link->GetPath(text, room, nullptr, a[4]); });
}

// ---- IPersist, IPersistFile

uint32_t Load(const Arguments &a)
{
    IPersistFile *file = Self<IPersistFile>(a);
    ProgramWideText name(a[1], "IPersistFile::Load's file name");
    return Result(file->Load(name.get(), a[2]));
}

uint32_t Save(const Arguments &a)
{
    IPersistFile *file = Self<IPersistFile>(a);
    ProgramWideText name(a[1], "IPersistFile::Save's file name");
    return Result(file->Save(name.get(), static_cast<BOOL>(a[2])));
}

uint32_t SaveCompleted(const Arguments &a)
{
    IPersistFile *file = Self<IPersistFile>(a);
    ProgramWideText name(a[1], "IPersistFile::SaveCompleted's file name");
    return Result(file->SaveCompleted(name.get()));
}

// Methods whose arguments the runner cannot carry across (item ID lists, a
// name allocated by the component services): a call ends the run.
#define UNSUPPORTED(Interface, Method)                                                             \
    uint32_t Method(const Arguments &a)                                                            \
    {                                                                                              \
        Self<Interface>(a);                                                                        \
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
    HandledMethod<decltype(&IUnknown::QueryInterface)>("QueryInterface", QueryInterface,
                                                       "interface", "pointer"),
    HandledMethod<decltype(&IUnknown::AddRef)>("AddRef", AddRef),
    HandledMethod<decltype(&IUnknown::Release)>("Release", Release),
};

constexpr ImportDefinition ShellLinkMethods[] = {
    HandledMethod<decltype(&IShellLinkA::GetPath)>("GetPath", GetPath, "buffer", "size",
                                                   "find data", "flags"),
    HandledMethod<decltype(&IShellLinkA::GetIDList)>("GetIDList", GetIDList, "list"),
    HandledMethod<decltype(&IShellLinkA::SetIDList)>("SetIDList", SetIDList, "list"),
    HandledMethod<decltype(&IShellLinkA::GetDescription)>(
        "GetDescription", GetText<&IShellLinkA::GetDescription>, "buffer", "size"),
    HandledMethod<decltype(&IShellLinkA::SetDescription)>(
        "SetDescription", SetText<&IShellLinkA::SetDescription>, "description"),
    HandledMethod<decltype(&IShellLinkA::GetWorkingDirectory)>(
        "GetWorkingDirectory", GetText<&IShellLinkA::GetWorkingDirectory>, "buffer", "size"),
    HandledMethod<decltype(&IShellLinkA::SetWorkingDirectory)>(
        "SetWorkingDirectory", SetText<&IShellLinkA::SetWorkingDirectory>, "folder"),
    HandledMethod<decltype(&IShellLinkA::GetArguments)>(
        "GetArguments", GetText<&IShellLinkA::GetArguments>, "buffer", "size"),
    HandledMethod<decltype(&IShellLinkA::SetArguments)>(
        "SetArguments", SetText<&IShellLinkA::SetArguments>, "arguments"),
    MethodPassedThrough<&IShellLinkA::GetHotkey>("GetHotkey", "value"),
    MethodPassedThrough<&IShellLinkA::SetHotkey>("SetHotkey", "key"),
    MethodPassedThrough<&IShellLinkA::GetShowCmd>("GetShowCmd", "value"),
    MethodPassedThrough<&IShellLinkA::SetShowCmd>("SetShowCmd", "command"),
    HandledMethod<decltype(&IShellLinkA::GetIconLocation)>("GetIconLocation", GetIconLocation,
                                                           "buffer", "size", "index"),
    HandledMethod<decltype(&IShellLinkA::SetIconLocation)>("SetIconLocation", SetIconLocation,
                                                           "path", "index"),
    HandledMethod<decltype(&IShellLinkA::SetRelativePath)>("SetRelativePath", SetRelativePath,
                                                           "path", "reserved"),
    MethodPassedThrough<&IShellLinkA::Resolve>("Resolve", "window", "flags"),
    HandledMethod<decltype(&IShellLinkA::SetPath)>("SetPath", SetText<&IShellLinkA::SetPath>,
                                                   "path"),
};

constexpr ImportDefinition PersistFileMethods[] = {
    MethodPassedThrough<&IPersistFile::GetClassID>("GetClassID", "identifier"),
    MethodPassedThrough<&IPersistFile::IsDirty>("IsDirty"),
    HandledMethod<decltype(&IPersistFile::Load)>("Load", Load, "file name", "mode"),
    HandledMethod<decltype(&IPersistFile::Save)>("Save", Save, "file name", "remember"),
    HandledMethod<decltype(&IPersistFile::SaveCompleted)>("SaveCompleted", SaveCompleted,
                                                          "file name"),
    HandledMethod<decltype(&IPersistFile::GetCurFile)>("GetCurFile", GetCurFile, "file name"),
};

constexpr ImportDefinition PersistMethods[] = {PersistFileMethods[0]};

// Every method table has this many slots: the interface's methods, then
// slots that end the run when the program calls through them, naming the
// slot and the interface. A table slot past them is another table's.
const int TableSlots = 24;
const char *const SlotNames[TableSlots] = {
    "slot 0",  "slot 1",  "slot 2",  "slot 3",  "slot 4",  "slot 5",  "slot 6",  "slot 7",
    "slot 8",  "slot 9",  "slot 10", "slot 11", "slot 12", "slot 13", "slot 14", "slot 15",
    "slot 16", "slot 17", "slot 18", "slot 19", "slot 20", "slot 21", "slot 22", "slot 23"};
ImportDefinition MissingMethods[KindCount][TableSlots];
int MethodCounts[KindCount];
const int UnknownCount = sizeof UnknownMethods / sizeof UnknownMethods[0];

uint32_t MissingMethod(const Arguments &a)
{
    int index = static_cast<int>(&a.import() - &MissingMethods[0][0]);
    int kind = index / TableSlots, slot = index % TableSlots;
    FailRun("the program called through slot %d of %s's method table, which %s does not have "
            "(its methods are slots 0 to %d), with the object 0x%08x",
            slot, KindNames[kind], KindNames[kind], MethodCounts[kind] - 1, a[0]);
}

Address MakeMethodTable(InterfaceKind kind, const ImportDefinition *methods, int count)
{
    const char *interfaceName = KindNames[kind];
    Address table = RunnerMemory(4u * TableSlots, interfaceName);
    MethodCounts[kind] = UnknownCount + count;
    for (int i = 0; i < TableSlots; i++) {
        ImportDefinition &missing = MissingMethods[kind][i];
        missing = {SlotNames[i], 1, MissingMethod, interfaceName, {"object"}, nullptr};
        const ImportDefinition &method = i < UnknownCount           ? UnknownMethods[i]
                                         : i < UnknownCount + count ? methods[i - UnknownCount]
                                                                    : missing;
        Address entry = BindOperation(interfaceName, method, StandardCall);
        WriteRunnerMemory(table + 4u * static_cast<uint32_t>(i), &entry, sizeof entry,
                          "a method table");
    }
    return table;
}

template <int Count>
Address MakeMethodTable(InterfaceKind kind, const ImportDefinition (&methods)[Count])
{
    static_assert(UnknownCount + Count <= TableSlots, "a method table holds every method");
    return MakeMethodTable(kind, methods, Count);
}

Address MethodTable(InterfaceKind kind)
{
    if (MethodTables[kind] != 0)
        return MethodTables[kind];
    switch (kind) {
    case ShellLinkInterface:
        MethodTables[kind] = MakeMethodTable(kind, ShellLinkMethods);
        break;
    case PersistInterface:
        MethodTables[kind] = MakeMethodTable(kind, PersistMethods);
        break;
    case PersistFileInterface:
        MethodTables[kind] = MakeMethodTable(kind, PersistFileMethods);
        break;
    default:
        MethodTables[kind] = MakeMethodTable(kind, nullptr, 0);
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
    else if (iid == IID_IPersist)
        kind = PersistInterface;
    else if (iid == IID_IPersistFile)
        kind = PersistFileInterface;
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
