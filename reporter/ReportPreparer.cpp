#include "ReportPreparer.h"

#include "Exception.h"
#include "Expression.h"
#include "MemoText.h"
#include "TemplateProperties.h"

#include <QGuiApplication>
#include <cmath>

namespace {

// Stands for the number of sheets until the last one is made; no text a template can produce holds it.
const QString kTotalPagesMark = QStringLiteral("\uFFFFTOTALPAGES\uFFFF");

// Template variables with a value expression are worked out here, once per record: variables that use each other
// then cost linear time, not a time that doubles with every link of the chain. PAGE and TOTALPAGES are the sheet's
// number and the number of sheets; every other name goes to the caller.
class PreparationContext : public TExpressionContext {
public:
    PreparationContext(const TReportTemplate& report, const TReportEvents& events) : Events(events) {
        for (const TTemplateVariable& variable : report.Variables)
            if (!variable.Heading && !variable.Value.trimmed().isEmpty() && !Defined.contains(variable.Name.toUpper()))
                Defined.insert(variable.Name.toUpper(), variable.Value);
    }

    QVariant Variable(const QString& name, int depth) override {
        const QString upper = name.toUpper();
        const auto defined = Defined.constFind(upper);
        if (defined != Defined.constEnd()) {
            const auto cached = Cache.constFind(upper);
            if (cached != Cache.constEnd())
                return *cached;
            // a bound on the work, whatever the template: preparation ends with a message instead of freezing
            if (++Evaluations > kMaxVariableEvaluations)
                throw Exception(QStringLiteral("Отчёт требует слишком много вычислений (переменная «%1»): проверьте "
                                               "значения переменных шаблона").arg(name).toStdString());
            const QVariant value = EvaluateExpression(*defined, *this, depth + 1);
            Cache.insert(upper, value);
            return value;
        }
        if (upper == u"PAGE")
            return Page;
        if (upper == u"TOTALPAGES")
            return kTotalPagesMark;
        QVariant value;
        if (Events.GetValue)
            Events.GetValue(name, value);
        return value;
    }
    // The values worked out so far belong to the record (and sheet) they were worked out for.
    void NewRecord() {
        Cache.clear();
        Evaluations = 0;
    }
    void SetPage(int page) {
        Page = page;
        NewRecord();
    }
    bool UserFunction(const QString& name, const QStringList& arguments, QVariant& result) override {
        return Events.UserFunction && Events.UserFunction(name, arguments, result);
    }

private:
    static constexpr qint64 kMaxVariableEvaluations = 100'000; // a record's; each variable is worked out once
    const TReportEvents& Events;
    QHash<QString, QString> Defined;
    QHash<QString, QVariant> Cache;
    qint64 Evaluations = 0;
    int Page = 0;
};

class Preparer {
public:
    Preparer(const TReportTemplate& report, const TReportEvents& events)
        : Report(report), Events(events), Context(report, events) {}

    TPreparedReport Run() {
        for (const TReportPage& page : Report.Pages) {
            if (page.HasBand)
                BandPages(page);
            else
                Sheet(page);
        }
        // "лист N из M": the number of sheets is known only now
        const QString total = QString::number(Result.Pages.size());
        for (TPreparedPage& sheet : Result.Pages)
            for (TPreparedObject& placed : sheet.Objects)
                placed.Text.replace(kTotalPagesMark, total);
        Result.Title = TemplatePropertiesOf(Report).Title;
        return Result;
    }

private:
    const TReportTemplate& Report;
    const TReportEvents& Events;
    PreparationContext Context;
    TPreparedReport Result;
    const bool CanMeasure = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;

    TPreparedPage& Sheet(const TReportPage& page) {
        if (Result.Pages.size() >= kMaxPreparedPages)
            throw Exception(QStringLiteral("Отчёт превысил %1 страниц: набор записей не кончается").arg(kMaxPreparedPages).toStdString());
        if (!Result.Pages.isEmpty() && Events.Progress)
            Events.Progress(int(Result.Pages.size()));
        TPreparedPage& sheet = Result.Pages.emplace_back();
        Context.SetPage(int(Result.Pages.size()));
        sheet.Paper = page.Paper;
        sheet.Landscape = page.Landscape;
        for (const TReportObject& object : page.Objects)
            Place(sheet, object, 0);
        return sheet;
    }

    void BandPages(const TReportPage& page) {
        const double bottom = page.Paper.height() - page.MarginBottom;
        if (!Events.Eof) { // no record set: the variables are one record
            Place(Sheet(page), page.Band, page.Band.Top);
            return;
        }
        if (Events.First)
            Events.First();
        TPreparedPage* sheet = &Sheet(page);
        double y = page.Band.Top;
        while (!Events.Eof()) {
            QList<TPreparedObject> row = Row(page.Band);
            double height = std::min(RowHeight(page.Band, row), bottom - page.Band.Top);
            if (y + height > bottom + 1e-9 && y > page.Band.Top) {
                sheet = &Sheet(page);
                y = page.Band.Top;
                row = Row(page.Band); // worked out again on its own sheet: PAGE is this sheet's number
                height = std::min(RowHeight(page.Band, row), bottom - page.Band.Top);
            }
            for (TPreparedObject& placed : row) {
                // the cells that reach the band's foot grow with the row, so that a table's frames stay closed
                QRectF& rect = placed.Object.Rect;
                if (height > page.Band.Height && std::fabs(rect.bottom() - page.Band.Height) < 0.01)
                    rect.setBottom(height);
                rect.translate(0, y);
                sheet->Objects.append(std::move(placed));
            }
            y += height;
            if (Events.Next)
                Events.Next();
        }
    }

    void Place(TPreparedPage& sheet, const TReportBand& band, double top) {
        for (TPreparedObject& placed : Row(band)) {
            placed.Object.Rect.translate(0, top);
            sheet.Objects.append(std::move(placed));
        }
    }

    // A record's row: the band's objects worked out, at their places inside the band.
    QList<TPreparedObject> Row(const TReportBand& band) {
        Context.NewRecord();
        QList<TPreparedObject> row;
        for (const TReportObject& object : band.Objects)
            if (object.Visible)
                row.append(Prepared(object));
        return row;
    }

    // The band's height, or more where a memo that stretches needs it for its wrapped text. Text is measured only
    // where there is a font system (a graphical application).
    double RowHeight(const TReportBand& band, const QList<TPreparedObject>& row) const {
        double height = band.Height;
        if (!CanMeasure)
            return height;
        for (const TPreparedObject& placed : row)
            if (placed.Object.Kind == TObjectKind::Memo && placed.Object.Stretch)
                height = std::max(height, placed.Object.Rect.top() + MemoTextHeight(placed.Object, placed.Text) + 0.5);
        return height;
    }

    void Place(TPreparedPage& sheet, const TReportObject& object, double top) {
        if (!object.Visible)
            return;
        TPreparedObject placed = Prepared(object);
        placed.Object.Rect.translate(0, top);
        sheet.Objects.append(std::move(placed));
    }

    TPreparedObject Prepared(const TReportObject& object) {
        TPreparedObject placed{object, {}, {}, false};
        switch (object.Kind) {
        case TObjectKind::Memo: {
            QStringList lines;
            lines.reserve(object.Memo.size());
            for (const QString& line : object.Memo)
                lines.append(ExpandText(line, Context));
            placed.Text = lines.join(u'\n');
            break;
        }
        case TObjectKind::Picture:
            if (!object.Memo.isEmpty() && Events.EnterPicture)
                Events.EnterPicture(object.Memo.first().trimmed(), placed.Picture);
            break;
        case TObjectKind::CheckBox:
            if (!object.Memo.isEmpty() && !object.Memo.first().trimmed().isEmpty())
                placed.Checked = ValueIsTrue(EvaluateExpression(object.Memo.first(), Context));
            break;
        case TObjectKind::Line:
        case TObjectKind::Shape:
            break;
        }
        return placed;
    }
};

} // namespace

TPreparedReport PrepareReport(const TReportTemplate& report, const TReportEvents& events) {
    TPreparedReport prepared = Preparer(report, events).Run();
    if (events.Progress && !prepared.Pages.isEmpty())
        events.Progress(int(prepared.Pages.size()));
    return prepared;
}
