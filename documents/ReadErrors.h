#pragma once

// How reading a document fails, and the words that say so.

#include <stdexcept>
#include <string>
#include <string_view>

namespace ravelin::documents {

// A document that cannot be read: reported with its name, the others go on.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes beneath a document failed (a disk error, a damaged compressed stream, a
// member past the limits): whoever owns the source reports it and stops reading it.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A top-level input spent its budget (ReadLimits): it is given up whole, with one
// message, whatever depth of the archives inside it found out.
class BudgetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Messages name a document and give the reason.
inline std::string Reason(const std::string& name, std::string_view why) {
    return name + ": " + std::string(why);
}

} // namespace ravelin::documents
