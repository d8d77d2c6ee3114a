// Description of a command: name, text and its parameter, result and event
// descriptors.
#pragma once

#include <ovelbase/OvelBaseApi.h>

#include <memory>
#include <string>
#include <vector>

// Type codes: 0 VALUE, 1 STRING, 2 VALUE ARRAY, 3 STRING ARRAY, 4 OBSERVER.
class OVELBASE_API CommandParamDesc {
public:
    CommandParamDesc(std::wstring name, int type, std::wstring description);
    // The name is converted with string2wstring.
    CommandParamDesc(std::string name, int type, std::wstring description);
    ~CommandParamDesc();

    std::string GetName() const;
    std::string GetDesc() const;
    std::string GetTypeName() const;
    std::wstring GetNameW() const;
    std::wstring GetDescW() const;
    // "VALUE", "STRING", "VALUE ARRAY", "STRING ARRAY", "OBSERVER" or "UNKNOWN"
    std::wstring GetTypeNameW() const;
    int GetType() const;

private:
    std::wstring m_name;
    std::wstring m_description;
    int m_type;
};

// Getters by position return empty texts, type -1 and type name "UNKNOWN"
// for a position outside the list; the ...At getters return null.
class OVELBASE_API CommandDesc {
public:
    using ParamDescList = std::vector<std::unique_ptr<CommandParamDesc>>;

    CommandDesc();
    ~CommandDesc();
    CommandDesc(const CommandDesc&) = delete;
    CommandDesc& operator=(const CommandDesc&) = delete;

    void SetDesc(std::wstring name, std::wstring description);
    // The name is widened byte by byte (each byte as a signed 8-bit value).
    void SetDesc(std::string name, std::wstring description);

    void AddParam(std::wstring name, int type, std::wstring description);
    void AddParam(std::string name, int type, std::wstring description);
    void AddResult(std::wstring name, int type, std::wstring description);
    void AddResult(std::string name, int type, std::wstring description);
    void AddEvent(std::wstring name, int type, std::wstring description);
    void AddEvent(std::string name, int type, std::wstring description);

    int GetParamCount() const;
    int GetResultCount() const;
    int GetEventCount() const;

    std::string GetParamName(int index) const;
    std::string GetParamDesc(int index) const;
    std::string GetParamTypeName(int index) const;
    std::wstring GetParamNameW(int index) const;
    std::wstring GetParamDescW(int index) const;
    std::wstring GetParamTypeNameW(int index) const;
    int GetParamType(int index) const;
    CommandParamDesc* GetParamAt(int index) const;

    std::string GetResultName(int index) const;
    std::string GetResultDesc(int index) const;
    std::string GetResultTypeName(int index) const;
    std::wstring GetResultNameW(int index) const;
    std::wstring GetResultDescW(int index) const;
    std::wstring GetResultTypeNameW(int index) const;
    int GetResultType(int index) const;
    CommandParamDesc* GetResultAt(int index) const;

    std::string GetEventName(int index) const;
    std::string GetEventDesc(int index) const;
    std::string GetEventTypeName(int index) const;
    std::wstring GetEventNameW(int index) const;
    std::wstring GetEventDescW(int index) const;
    std::wstring GetEventTypeNameW(int index) const;
    int GetEventType(int index) const;
    CommandParamDesc* GetEventAt(int index) const;

    // Null for a null list or a position outside it.
    static CommandParamDesc* GetAt(const ParamDescList* list, int index);

    std::string GetCommandName() const;
    std::wstring GetCommandNameW() const;
    std::string GetCommandDesc() const;
    std::wstring GetCommandDescW() const;

    // Printed form: name, description, parameter and result rows (no events).
    std::string GetDesc() const;
    std::wstring GetDescW() const;

private:
    static void ClearParamDescList(ParamDescList* list);

    std::wstring m_name;
    std::wstring m_description;
    ParamDescList m_params;
    ParamDescList m_results;
    ParamDescList m_events;
};

// Raised by the Command accessors for a bad position or type.
class OVELBASE_API CommandDescException {
public:
    // message + ", idx= " + the character '0' + index
    CommandDescException(const char* message, int index);
    ~CommandDescException();

    std::string getMessage() const;
    std::wstring getMessageW() const;

private:
    std::string m_message;
};
