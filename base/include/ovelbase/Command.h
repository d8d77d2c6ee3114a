// Base class of every command. Parameters, results and events are addressed
// by their position in the description and stored in the command's own
// property store under the descriptor's name (arrays: count under the name,
// elements under "name[i]").
#pragma once

#include <ovelbase/OvelBaseApi.h>
#include <ovelbase/CommandDesc.h>
#include <ovelbase/Subject.h>

#include <cstddef>
#include <string>

// Accessors throw CommandDescException for a position outside the list or a
// descriptor type the accessor does not accept, and pass PropertyException
// on from the store. A text literal or char array given to a setter reaches
// the text form, not the pointer form.
class OVELBASE_API Command : public Subject {
public:
    static const int COMMAND_TYPE;  // 0

    Command();

    virtual void SetRunFlag(bool running);  // false notifies the observers
    virtual void Cancel();                  // clears the run flag silently
    virtual bool IsShield();
    virtual bool CanExecute();
    virtual Command* GetInstance();         // a new instance of the concrete class
    virtual void Run();
    ~Command() override;

    // Called from every command's destructor, before its memory is freed, so
    // that a table naming commands by address can drop the dying one. At
    // most four hooks; false when all are taken.
    using DestroyHook = void (*)(Command* command) noexcept;
    static bool AddDestroyHook(DestroyHook hook) noexcept;
    static void RemoveDestroyHook(DestroyHook hook) noexcept;

    // Sets the description's name to GetSubjectName() and its text.
    void SetDesc(std::wstring description);
    void AddParam(std::wstring name, int type, std::wstring description);
    void AddParam(std::string name, int type, std::wstring description);
    void AddResult(std::wstring name, int type, std::wstring description);
    void AddResult(std::string name, int type, std::wstring description);
    void AddEvent(std::wstring name, int type, std::wstring description);
    void AddEvent(std::string name, int type, std::wstring description);

    CommandDesc* GetCommandDesc();
    int GetParamCount() const;
    int GetResultCount() const;
    int GetEventCount() const;

    bool IsRunning() const;
    void EnableShield(bool shield);
    void EnableExecute(bool canExecute);

    // Parameters. Text readers never throw for a missing text: they fall
    // back to the other text width, then to empty.
    void GetParam(int index, int& value) const;
    void GetParam(int index, std::string& value) const;
    void GetParam(int index, std::wstring& value) const;
    void GetParam(int index, void*& value) const;
    void GetParam(int index, int element, int& value) const;
    void GetParam(int index, int element, std::string& value) const;
    void GetParam(int index, int element, std::wstring& value) const;
    void SetParam(int index, int value);
    void SetParam(int index, std::string value);
    void SetParam(int index, std::wstring value);
    template <std::size_t N>
    void SetParam(int index, const char (&value)[N]) { SetParam(index, std::string(value)); }
    template <std::size_t N>
    void SetParam(int index, const wchar_t (&value)[N]) { SetParam(index, std::wstring(value)); }
    void SetParam(int index, void* value);
    void SetParam(int index, int element, int value);
    void SetParam(int index, int element, std::string value);
    void SetParam(int index, int element, std::wstring value);

    // Results. Texts are stored wide; the element text readers keep the
    // caller's text when the element is missing.
    void GetResult(int index, int& value) const;
    void GetResult(int index, std::string& value) const;
    void GetResult(int index, std::wstring& value) const;
    void GetResult(int index, void*& value) const;
    void GetResult(int index, int element, int& value) const;
    void GetResult(int index, int element, std::string& value) const;
    void GetResult(int index, int element, std::wstring& value) const;
    void SetResult(int index, int value);
    void SetResult(int index, std::string value);
    void SetResult(int index, std::wstring value);
    template <std::size_t N>
    void SetResult(int index, const char (&value)[N]) { SetResult(index, std::string(value)); }
    template <std::size_t N>
    void SetResult(int index, const wchar_t (&value)[N]) { SetResult(index, std::wstring(value)); }
    void SetResult(int index, void* value);
    void SetResult(int index, int element, int value);
    void SetResult(int index, int element, std::string value);
    void SetResult(int index, int element, std::wstring value);

    // Events: as results.
    void GetEvent(int index, int& value) const;
    void GetEvent(int index, std::string& value) const;
    void GetEvent(int index, std::wstring& value) const;
    void GetEvent(int index, void*& value) const;
    void GetEvent(int index, int element, int& value) const;
    void GetEvent(int index, int element, std::string& value) const;
    void GetEvent(int index, int element, std::wstring& value) const;
    void SetEvent(int index, int value);
    void SetEvent(int index, std::string value);
    void SetEvent(int index, std::wstring value);
    template <std::size_t N>
    void SetEvent(int index, const char (&value)[N]) { SetEvent(index, std::string(value)); }
    template <std::size_t N>
    void SetEvent(int index, const wchar_t (&value)[N]) { SetEvent(index, std::wstring(value)); }
    void SetEvent(int index, void* value);
    void SetEvent(int index, int element, int value);
    void SetEvent(int index, int element, std::string value);
    void SetEvent(int index, int element, std::wstring value);

    // Element counts, read and written as the integer under the name.
    int GetParamArraySize(int index) const;
    void SetParamArraySize(int index, int size);
    int GetResultArraySize(int index) const;
    void SetResultArraySize(int index, int size);
    int GetEventArraySize(int index) const;
    void SetEventArraySize(int index, int size);

private:
    void CheckValidParam(int index, int expected) const;
    void CheckValidResult(int index, int expected) const;
    void CheckValidEvent(int index, int expected) const;

    int m_commandType;
    bool m_bRunning;
    bool m_bShield;
    bool m_bCanExecute;
    CommandDesc m_desc;
};
