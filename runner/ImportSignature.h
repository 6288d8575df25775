// An import described by the host operation's own prototype: the number of
// its stack arguments and the conversion of each argument, from the program's
// 32-bit word to the host's type, follow from the function type, so that an
// operation that the runner passes straight through is one row:
//
//     PassedThrough<::CopyFileA>("CopyFileA", "source", "target", "failIfExists")
//
// with a name for each parameter, which reports use ("CopyFileA's source").
// An operation that differs keeps a handler of its own, its argument count
// still from its host prototype, its parameters named as well:
//
//     Handled<decltype(::GetModuleHandleA)>("GetModuleHandleA", Kernel32::GetModuleHandleA,
//                                           "module name")
//
// From the prototype too, each row describes its calls for the relay trace
// (Relay.h): each argument by its type, the result by its own.
#pragma once

#include "platform/WinApiExtras.h"
#include "runner/Imports.h"
#include "runner/ProgramText.h"
#include "runner/WindowBridge.h"

#include <stdio.h>
#include <string.h>

#include <tuple>
#include <type_traits>
#include <utility>

namespace Runner
{

// The stack arguments of a host function or method type: a method's object is
// its first argument, as COM's methods take it.
template <typename Function> struct Signature;
template <typename Result, typename... Parameters> struct Signature<Result(Parameters...)> {
    static constexpr int argumentCount = sizeof...(Parameters);
};
template <typename Result, typename... Parameters>
struct Signature<Result(Parameters...) noexcept> : Signature<Result(Parameters...)> {
};
template <typename Result, typename Object, typename... Parameters>
struct Signature<Result (Object::*)(Parameters...)> {
    static constexpr int argumentCount = 1 + sizeof...(Parameters);
};

// An operation as reports name it: "CopyFileA", "IShellLinkA::SetShowCmd".
class ImportLabel
{
  public:
    explicit ImportLabel(const ImportDefinition &import)
    {
        if (import.interfaceName != nullptr)
            snprintf(text, sizeof text, "%s::%s", import.interfaceName, import.name);
        else
            snprintf(text, sizeof text, "%s", import.name);
    }
    const char *get() const { return text; }

  private:
    char text[96];
};

// An argument as reports name it: "CopyFileA's source".
class ArgumentLabel
{
  public:
    ArgumentLabel(const ImportDefinition &import, int index)
    {
        snprintf(text, sizeof text, "%s's %s", ImportLabel(import).get(), import.parameters[index]);
    }
    const char *get() const { return text; }

  private:
    char text[128];
};

// The host's value of argument `index` for a parameter of type T, made before
// the call; Finish copies what the operation wrote back to the program after
// it, `succeeded` when the operation answered success (TRUE, S_OK).
template <typename T, typename = void> class Carried;

// Integers, BOOL, flags: a signed type takes the word sign-extended (INT_PTR,
// LPARAM), an unsigned one as it is.
template <typename T> class Carried<T, std::enable_if_t<std::is_integral_v<T>>>
{
  public:
    Carried(const Arguments &a, int index) : value(FromWord(a[index])) {}
    T get() const { return value; }
    void Finish(bool) {}

    static T FromWord(uint32_t word)
    {
        if constexpr (std::is_signed_v<T>)
            return static_cast<T>(static_cast<int32_t>(word));
        else
            return static_cast<T>(word);
    }

  private:
    T value;
};

// A text of the program, read before the call: null stays null.
template <> class Carried<LPCSTR>
{
  public:
    Carried(const Arguments &a, int index) : text(a[index], ArgumentLabel(a.import(), index).get())
    {
    }
    LPCSTR get() const { return text.get(); }
    void Finish(bool) {}

  private:
    ProgramText text;
};

// A text that the operation writes into the program's buffer, whose room is
// the next argument: the host writes into the runner's buffer, at most the
// runner's room, and the program gets the terminated text that the host
// wrote, nothing when it wrote none, as the program's pages allow (a null
// buffer with room stops the run, named, where Windows would fault).
template <> class Carried<LPSTR>
{
  public:
    Carried(const Arguments &a, int index)
        : address(a[index]), room(a[index + 1]), label(a.import(), index)
    {
        memset(text, 0xFF, sizeof text); // no terminator until the host writes one
    }
    LPSTR get() { return text; }
    void Finish(bool)
    {
        uint32_t hostRoom = room < sizeof text ? room : static_cast<uint32_t>(sizeof text);
        const void *end = memchr(text, '\0', hostRoom);
        if (end != nullptr)
            CopyToProgram(address, text,
                          static_cast<uint32_t>(static_cast<const char *>(end) - text) + 1,
                          hostRoom, label.get());
    }

  private:
    Address address;
    uint32_t room;
    ArgumentLabel label;
    char text[ProgramTextRoom];
};

// The room of a text-out buffer (the argument after it): the program's, no
// more than the runner's buffer holds.
template <typename T> class CarriedRoom
{
    static_assert(std::is_integral_v<T>, "a text-out buffer is followed by its room");

  public:
    CarriedRoom(const Arguments &a, int index)
    {
        T room = Carried<T>::FromWord(a[index]);
        value = room > static_cast<T>(ProgramTextRoom) ? static_cast<T>(ProgramTextRoom) : room;
    }
    T get() const { return value; }
    void Finish(bool) {}

  private:
    T value;
};

// Window handles: the same 32-bit value on both sides.
template <> class Carried<HWND>
{
  public:
    Carried(const Arguments &a, int index) : window(HostWindow(a[index])) {}
    HWND get() const { return window; }
    void Finish(bool) {}

  private:
    HWND window;
};

// Security attributes, which the runner does not carry: null only.
template <> class Carried<LPSECURITY_ATTRIBUTES>
{
  public:
    Carried(const Arguments &a, int index)
    {
        if (a[index] != 0)
            FailRun("%s with %s is not implemented by the runner", ImportLabel(a.import()).get(),
                    a.import().parameters[index]);
    }
    LPSECURITY_ATTRIBUTES get() const { return nullptr; }
    void Finish(bool) {}
};

// A value that the operation fills, in the same layout on both sides (a
// rectangle's four 32-bit sides, an int, a WORD, a GUID): written into the
// program's memory when the operation succeeded.
template <typename T> struct FilledValue : std::false_type {
};
template <> struct FilledValue<RECT> : std::true_type {
};
template <> struct FilledValue<int> : std::true_type {
};
template <> struct FilledValue<WORD> : std::true_type {
};
template <> struct FilledValue<GUID> : std::true_type {
};

template <typename T> class Carried<T *, std::enable_if_t<FilledValue<T>::value>>
{
  public:
    Carried(const Arguments &a, int index) : address(a[index]), label(a.import(), index) {}
    T *get() { return address == 0 ? nullptr : &value; }
    void Finish(bool succeeded)
    {
        if (succeeded && address != 0)
            WriteMemory(address, &value, sizeof value, label.get());
    }

  private:
    Address address;
    ArgumentLabel label;
    T value = {};
};

// The carried arguments from `Index` on, made in the program's order (the
// first argument's faults are the first reported); the argument after a
// text-out buffer is its room.
template <int Index, typename Previous, typename... Parameters> class CarriedArguments
{
  public:
    explicit CarriedArguments(const Arguments &) {}
    void Finish(bool) {}
};

template <int Index, typename Previous, typename Parameter, typename... Rest>
class CarriedArguments<Index, Previous, Parameter, Rest...>
{
    static_assert(!std::is_same_v<Parameter, LPSTR> || sizeof...(Rest) > 0,
                  "a text-out buffer is followed by its room");

  public:
    explicit CarriedArguments(const Arguments &a) : head(a, Index), rest(a) {}

    template <int N> auto At()
    {
        if constexpr (N == Index)
            return head.get();
        else
            return rest.template At<N>();
    }
    void Finish(bool succeeded)
    {
        head.Finish(succeeded);
        rest.Finish(succeeded);
    }

  private:
    std::conditional_t<std::is_same_v<Previous, LPSTR>, CarriedRoom<Parameter>, Carried<Parameter>>
        head;
    CarriedArguments<Index + 1, Parameter, Rest...> rest;
};

// The program's value of the operation's result.
template <typename T> uint32_t ProgramResult(T value)
{
    if constexpr (std::is_same_v<T, HWND>) {
        return ProgramWindow(value);
    } else {
        static_assert(std::is_integral_v<T>, "a result that the runner carries");
        return static_cast<uint32_t>(value);
    }
}

template <typename Result, typename... Parameters, size_t... Indexes>
uint32_t CallThrough(Result (*operation)(Parameters...), const Arguments &a,
                     std::index_sequence<Indexes...>)
{
    CarriedArguments<0, void, Parameters...> carried(a);
    if constexpr (std::is_void_v<Result>) {
        operation(carried.template At<static_cast<int>(Indexes)>()...);
        carried.Finish(true);
        return 0;
    } else {
        Result result = operation(carried.template At<static_cast<int>(Indexes)>()...);
        carried.Finish(result != Result{});
        return ProgramResult(result);
    }
}

template <typename Result, typename... Parameters>
constexpr auto ParameterIndexes(Result (*)(Parameters...))
{
    return std::index_sequence_for<Parameters...>{};
}
template <typename Result, typename Object, typename... Parameters>
constexpr auto ParameterIndexes(Result (Object::*)(Parameters...))
{
    return std::index_sequence_for<Parameters...>{};
}

// ---- The relay trace's description of a call (Relay.h), from the host
// operation's prototype: each argument by its type, the result by its own.

template <typename Function> struct CallShape;
template <typename R, typename... Parameters> struct CallShape<R(Parameters...)> {
    using Result = R;
    using Types = std::tuple<Parameters...>;
};
template <typename R, typename... Parameters>
struct CallShape<R(Parameters...) noexcept> : CallShape<R(Parameters...)> {
};
template <typename R, typename Object, typename... Parameters>
struct CallShape<R (Object::*)(Parameters...)> {
    using Result = R;
    using Types = std::tuple<Object *, Parameters...>;
};

// The room of a buffer: the argument after it, when that is a number.
template <typename Types, size_t Index> uint32_t RoomAfter(const Arguments &a)
{
    uint32_t room = 0;
    if constexpr (Index + 1 < std::tuple_size_v<Types>) {
        if (std::is_integral_v<std::tuple_element_t<Index + 1, Types>> && a.Peek(Index + 1, &room))
            return room;
    }
    return ~0u;
}

template <typename Types, size_t Index>
void DescribeArgument(const Arguments &a, RelayValues &v, bool after)
{
    using T = std::tuple_element_t<Index, Types>;
    const int i = static_cast<int>(Index);
    uint32_t word;
    if (!a.Peek(i, &word)) {
        if (!after)
            v.Set(i, "(unreadable)");
        return;
    }
    using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (std::is_same_v<T, LPCSTR>) { // a text that the operation reads
        if (after)
            return;
        if (word == 0 || word >= 0x10000)
            word == 0 ? v.Set(i, "NULL") : v.AppendText(i, word, ~0u);
        else
            v.Set(i, "#%u", word); // an integer resource
    } else if constexpr (std::is_same_v<T, const WCHAR *>) {
        if (!after)
            word == 0 ? v.Set(i, "NULL") : v.AppendWideText(i, word, ~0u);
    } else if constexpr (std::is_same_v<T, LPSTR> || std::is_same_v<T, WCHAR *>) {
        // A buffer that the operation fills: its text after the call.
        if (!after) {
            v.AppendPointer(i, word);
        } else if (word != 0) {
            v.Append(i, " ");
            if constexpr (std::is_same_v<T, LPSTR>)
                v.AppendText(i, word, RoomAfter<Types, Index>(a));
            else
                v.AppendWideText(i, word, RoomAfter<Types, Index>(a));
        }
    } else if constexpr (std::is_reference_v<T>) { // REFIID, REFCLSID: the program's pointer
        if (!after)
            v.AppendGuid(i, word);
    } else if constexpr (std::is_pointer_v<T> &&
                         (std::is_same_v<Pointee, GUID> || std::is_same_v<Pointee, RECT> ||
                          std::is_integral_v<Pointee>)) {
        // A value that the operation fills (or reads, when const): after the call.
        if (!after) {
            v.AppendPointer(i, word);
        } else if (word != 0) {
            if constexpr (std::is_same_v<Pointee, GUID>) {
                v.Append(i, " ");
                v.AppendGuid(i, word);
            } else if constexpr (std::is_same_v<Pointee, RECT>) {
                v.AppendRectangle(i, word);
            } else if constexpr (sizeof(Pointee) <= 4) {
                v.AppendNumber(i, word, sizeof(Pointee), std::is_signed_v<Pointee>);
            }
        }
    } else if constexpr (std::is_same_v<T, void **>) { // an interface pointer given back
        if (!after)
            v.AppendPointer(i, word);
        else if (word != 0)
            v.AppendPointed(i, word);
    } else if constexpr (std::is_same_v<T, UINT>) {
        // A window message by its name as well (SendMessageA's).
        const char *parameter = a.import().parameters[i];
        const char *message = parameter != nullptr && strcmp(parameter, "message") == 0
                                  ? WindowMessageName(word)
                                  : nullptr;
        if (!after && message != nullptr)
            v.Set(i, "%s (0x%04x)", message, word);
        else if (!after)
            v.Set(i, "%u", word);
    } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
        if (!after) {
            if constexpr (std::is_signed_v<T>)
                v.Set(i, "%d", static_cast<int32_t>(word));
            else
                v.Set(i, "%u", word);
        }
    } else if constexpr (std::is_integral_v<T>) { // pointer-wide: WPARAM, LPARAM, size_t
        if (!after)
            v.Set(i, "0x%08x", word);
    } else if (!after) { // handles, pointers
        v.AppendPointer(i, word);
    }
}

template <typename R> void DescribeResult(uint32_t result, RelayValues &v)
{
    if constexpr (std::is_void_v<R>) {
        (void)result;
    } else if constexpr (std::is_same_v<R, LPSTR>) {
        v.ResultText(result);
    } else if constexpr (std::is_integral_v<R>) {
        int32_t value = static_cast<int32_t>(result);
        // A failing HRESULT and other large values read best in hex.
        if (std::is_signed_v<R> ? value < -0xFFFF : result >= 0x80000000u)
            snprintf(v.result, sizeof v.result, "0x%08x", result);
        else if (std::is_signed_v<R>)
            snprintf(v.result, sizeof v.result, "%d", value);
        else
            snprintf(v.result, sizeof v.result, "%u", result);
    } else {
        snprintf(v.result, sizeof v.result, result == 0 ? "NULL" : "0x%08x", result);
    }
}

template <typename Function, size_t... Indexes>
void DescribeArguments(const Arguments &a, RelayValues &v, bool after,
                       std::index_sequence<Indexes...>)
{
    using Types = typename CallShape<Function>::Types;
    (void)a, (void)v, (void)after; // an operation without parameters
    (DescribeArgument<Types, Indexes>(a, v, after), ...);
}

template <typename Function>
void DescribeCall(const Arguments &a, RelayValues &v, const uint32_t *result)
{
    using Shape = CallShape<Function>;
    constexpr size_t count = std::tuple_size_v<typename Shape::Types>;
    DescribeArguments<Function>(a, v, result != nullptr, std::make_index_sequence<count>{});
    if (result != nullptr)
        DescribeResult<typename Shape::Result>(*result, v);
}

// The handler of an operation passed straight through to the host's.
template <auto Operation> uint32_t PassThrough(const Arguments &a)
{
    return CallThrough(Operation, a, ParameterIndexes(Operation));
}

// The row of an operation passed straight through, with a name for each of
// its parameters.
template <auto Operation, typename... Names>
constexpr ImportDefinition PassedThrough(const char *name, Names... parameters)
{
    constexpr int count = Signature<std::remove_pointer_t<decltype(Operation)>>::argumentCount;
    static_assert(sizeof...(Names) == count, "a name for each parameter");
    static_assert(count <= MaxImportParameters, "no more parameters than a row names");
    return {name,    count,           PassThrough<Operation>,
            nullptr, {parameters...}, DescribeCall<std::remove_pointer_t<decltype(Operation)>>};
}

// The row of an operation with a handler of its own, with a name for each
// of its parameters; `Function` is the host operation's type
// (decltype(::GetModuleHandleA)).
template <typename Function, typename... Names>
constexpr ImportDefinition Handled(const char *name, ImportHandler handler, Names... parameters)
{
    static_assert(sizeof...(Names) == Signature<Function>::argumentCount,
                  "a name for each parameter");
    return {name,
            Signature<Function>::argumentCount,
            handler,
            nullptr,
            {parameters...},
            DescribeCall<Function>};
}

} // namespace Runner
