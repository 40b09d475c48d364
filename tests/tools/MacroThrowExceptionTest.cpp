/*
 * Tests MacroThrowException. Throw raises an Exception whose text is the file and line, CRLF, the
 * function name, CRLF, and then a printf-style message. The tests also cover FunctionName, which
 * cuts a signature down to its name.
 */
#include "Exception.h"
#include "MacroThrowException.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(MacroThrowException, MessageTellsWhereItWasRaised) {
    try {
        MacroThrowException("reporter/FreeReportForm", "TFreeReportForm::LoadTemplate", 116)
            .Throw("Шаблон не найден '%s'", "card.frf");
        FAIL() << "did not throw";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "reporter/FreeReportForm (116)\r\nTFreeReportForm::LoadTemplate\r\n"
                                   "Шаблон не найден 'card.frf'");
    }
}

namespace {
struct TRaiser {
    // The throw is two lines below, so __LINE__ + 2 is the line the message must report; inserting
    // a line between them breaks the test.
    static constexpr int RaiseLine = __LINE__ + 2;
    template <typename T> static int Raise(const T&, int) {
        LOCATED_EXCEPTION().Throw("%d%%", 5);
    }
};
} // namespace

TEST(MacroThrowException, MacroNamesTheSourceFileAndClassAndMethod) {
    try {
        TRaiser::Raise(std::string(), 1);
        FAIL() << "did not throw";
    } catch (const std::exception& error) {
        EXPECT_EQ(error.what(), std::string("tests/tools/MacroThrowExceptionTest.cpp (") + std::to_string(TRaiser::RaiseLine) +
                                    ")\r\n{anonymous}::TRaiser::Raise\r\n5%");
    }
}

// The return type, parameters, const and a lambda suffix are dropped. Template arguments in the
// scope are kept. An empty signature gives an empty name.
TEST(MacroThrowException, FunctionNameIsClassAndMethodWithoutTypes) {
    const std::pair<const char*, const char*> cases[] = {
        {"void TFreeReportForm::LoadTemplate(const QString&)", "TFreeReportForm::LoadTemplate"},
        {"bool TQuery::OpenQuery()", "TQuery::OpenQuery"},
        {"std::map<int, std::basic_string<char> > Ns::T<int>::F(int) const", "Ns::T<int>::F"},
        {"TMainForm::TMainForm(QWidget*)", "TMainForm::TMainForm"},
        {"int main(int, char**)", "main"},
        {"TMainForm::FormCreate()::<lambda()>", "TMainForm::FormCreate"},
        {"", ""},
    };
    for (const auto& [signature, name] : cases)
        EXPECT_EQ(MacroThrowException::FunctionName(signature), name) << signature;
}
