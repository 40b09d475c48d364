// Feeds arbitrary bytes to the template reader and the expression evaluator: whatever a damaged file or a typed
// expression holds, they must answer with a value or an Exception, never crash, hang or leak. The first byte
// chooses what the rest is: a template file (read, written back, read again and prepared) or a memo text.
#include "Exception.h"
#include "Expression.h"
#include "ReportPreparer.h"
#include "ReportTemplate.h"

#include <QByteArray>
#include <QVariant>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzContext : public TExpressionContext {
public:
    QVariant Variable(const QString& name, int depth) override {
        if (name == u"А") // a variable whose value names itself
            return EvaluateExpression(QStringLiteral("А + 1"), *this, depth + 1);
        if (name.size() % 3 == 0)
            return 1234.56;
        if (name.size() % 3 == 1)
            return QStringLiteral("текст");
        return QVariant();
    }
    bool UserFunction(const QString& name, const QStringList& arguments, QVariant& result) override {
        if (name.toUpper() != u"ECHO")
            return false;
        result = arguments.value(0); // worked out again: an expression of the fuzzer's making
        return true;
    }
};

void Template(const QByteArray& bytes) {
    TReportTemplate report;
    try {
        report = ReportTemplateFile::Read(bytes);
    } catch (const Exception&) {
        return;
    }
    // what was read must write and read back as the same template
    if (!(ReportTemplateFile::Read(ReportTemplateFile::Write(report)) == report))
        std::abort();
    int records = 0;
    TReportEvents events;
    events.GetValue = [](const QString& name, QVariant& value) { value = name.size(); };
    events.First = [&records] { records = 0; };
    events.Next = [&records] { ++records; };
    events.Eof = [&records] { return records >= 3; };
    try {
        PrepareReport(report, events);
    } catch (const Exception&) {
    }
}

void Expression(const QByteArray& bytes) {
    FuzzContext context;
    const QString text = QString::fromUtf8(bytes);
    try {
        ValueText(EvaluateExpression(text, context));
    } catch (const Exception&) {
    }
    try {
        ExpandText(text, context);
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 20000)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1)
        Template(bytes);
    else
        Expression(bytes);
    return 0;
}
