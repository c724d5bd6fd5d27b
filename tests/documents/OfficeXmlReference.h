#pragma once
// The reader of office XML the tool had before its own tokenizer (QXmlStreamReader), as
// the reference the tokenizer is held to.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ravelin::test {

class ReferenceOfficeXmlText {
public:
    explicit ReferenceOfficeXmlText(std::function<void(std::string_view)> sink);
    ~ReferenceOfficeXmlText();
    ReferenceOfficeXmlText(const ReferenceOfficeXmlText&) = delete;
    ReferenceOfficeXmlText& operator=(const ReferenceOfficeXmlText&) = delete;
    void feed(std::string_view xml);
    std::string finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string AppendReferenceOfficeXmlText(std::string_view xml, std::string& text);

} // namespace ravelin::test
