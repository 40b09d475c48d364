/*
 * Turns a prepared report into three byte forms for saving. PreparedText and PreparedCsv both read
 * each sheet through Rows: the sheet's non-blank memo texts are sorted by top, memos whose tops
 * lie close to the first one's top form a row, and each row is sorted by left. The text form joins
 * cells with two blanks and separates sheets with a form feed; the CSV form quotes cells with
 * CsvField and encodes each line with ToCp1251. PreparedHtml ignores rows and writes every object
 * as an absolutely placed box, in millimetres, inside a box of its sheet's paper size.
 */
#include "ReportExport.h"

#include "CsvWriter.h"

#include "TextCodec.h"

#include <algorithm>

namespace {

// The memo texts of one sheet in rows, top to bottom, each row left to right.
QList<QStringList> Rows(const TPreparedPage& page) {
    // Pointers into page.Objects, so the list is only good while the page stays unchanged.
    QList<const TPreparedObject*> memos;
    for (const TPreparedObject& placed : page.Objects)
        if (placed.Object.Kind == TObjectKind::Memo && !placed.Text.trimmed().isEmpty())
            memos.append(&placed);
    // A stable sort keeps template order among memos with equal tops, and again among equal lefts
    // in a row.
    std::stable_sort(memos.begin(), memos.end(), [](const TPreparedObject* a, const TPreparedObject* b) {
        return a->Object.Rect.top() < b->Object.Rect.top();
    });
    QList<QStringList> rows;
    for (qsizetype i = 0; i < memos.size();) {
        const double top = memos[i]->Object.Rect.top();
        // Half a line of the row's first memo, its point size turned into millimetres, and at
        // least 1 mm: 10 pt gives 10 × 25.4 / 72 / 2 ≈ 1.76 mm, while 5 pt gives 0.88 and so 1 mm.
        const double tolerance = std::max(1.0, memos[i]->Object.Font.Size * 25.4 / 72 / 2);
        qsizetype end = i;
        // Measured from the row's first top, not the previous memo's, so slightly staggered memos
        // cannot chain on: with tops 10, 11.5 and 12.5 at 10 pt, 11.5 joins the row (1.5 ≤ 1.76)
        // and 12.5 starts the next.
        while (end < memos.size() && memos[end]->Object.Rect.top() - top <= tolerance)
            ++end;
        QList<const TPreparedObject*> row(memos.begin() + i, memos.begin() + end);
        std::stable_sort(row.begin(), row.end(), [](const TPreparedObject* a, const TPreparedObject* b) {
            return a->Object.Rect.left() < b->Object.Rect.left();
        });
        QStringList cells;
        for (const TPreparedObject* placed : row)
            cells.append(placed->Text);
        rows.append(cells);
        // end is always past i, because memos[i] itself lies within 0 of its own top, so the loop
        // always advances.
        i = end;
    }
    return rows;
}

// Escaping comes first, so the inserted <br> tags are not escaped themselves.
QString Html(QString text) { return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")); }
// Two decimals with a dot whatever the locale, as CSS needs: 210 becomes "210.00mm".
QString Mm(double value) { return QString::number(value, 'f', 2) + QStringLiteral("mm"); }

} // namespace

QByteArray PreparedText(const TPreparedReport& report) {
    QString text;
    for (qsizetype i = 0; i < report.Pages.size(); ++i) {
        // The form feed goes between sheets only, never after the last one.
        if (i > 0)
            text += u'\f';
        for (const QStringList& row : Rows(report.Pages[i]))
            text += row.join(QStringLiteral("  ")) + u'\n';
    }
    return text.toUtf8();
}

QByteArray PreparedCsv(const TPreparedReport& report) {
    QByteArray bytes;
    for (const TPreparedPage& page : report.Pages)
        for (const QStringList& row : Rows(page)) {
            QStringList line;
            // The cell is a copy, so replacing line breaks with blanks leaves the row alone and
            // keeps each record on one CSV line.
            for (QString cell : row)
                line.append(CsvField(cell.replace(u'\n', u' ')));
            bytes += ToCp1251(line.join(u';')) + "\r\n";
        }
    return bytes;
}

QByteArray PreparedHtml(const TPreparedReport& report, const QString& title) {
    // Sheets are positioned relatively and objects absolutely inside them. Overflow is hidden so
    // that text is clipped to its box, and pre-wrap keeps a memo's blanks and line breaks. The
    // title is escaped before it goes into the page.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                  "<style>body{background:#888;margin:0}.sheet{position:relative;background:#fff;"
                                  "margin:12px auto;overflow:hidden}.o{position:absolute;box-sizing:border-box;"
                                  "overflow:hidden;white-space:pre-wrap}</style></head><body>\n")
                       .arg(Html(title));
    for (const TPreparedPage& page : report.Pages) {
        html += QStringLiteral("<div class=\"sheet\" style=\"width:%1;height:%2\">\n").arg(Mm(page.Paper.width()), Mm(page.Paper.height()));
        for (const TPreparedObject& placed : page.Objects) {
            const TReportObject& object = placed.Object;
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(Mm(object.Rect.left()), Mm(object.Rect.top()), Mm(object.Rect.width()), Mm(object.Rect.height()));
            // One border text for rules, shapes and frame sides, in the object's frame width and
            // colour.
            const QString border = QStringLiteral("%1 solid %2").arg(Mm(object.FrameWidth), object.Color.name());
            // A rule with zero height is drawn as the top border of a box with no height, and one
            // with zero width as a left border. Rules skip fill and frames through the continue.
            if (object.Kind == TObjectKind::Line) {
                // horizontal and vertical rules; a slanted line is left out of the page
                if (object.Rect.height() == 0)
                    style += QStringLiteral("height:0;border-top:%1;").arg(border);
                else if (object.Rect.width() == 0)
                    style += QStringLiteral("width:0;border-left:%1;").arg(border);
                else
                    continue;
                html += QStringLiteral("<div class=\"o\" style=\"%1\"></div>\n").arg(style);
                continue;
            }
            if (object.Fill.isValid())
                style += QStringLiteral("background:%1;").arg(object.Fill.name());
            // A shape gets a whole border only with a positive frame width, and an ellipse is
            // rounded by a 50% radius.
            if (object.Kind == TObjectKind::Shape && object.FrameWidth > 0)
                style += QStringLiteral("border:%1;").arg(border) +
                         (object.Shape == TShapeKind::Ellipse ? QStringLiteral("border-radius:50%;") : QString());
            if (object.Frame.Left) style += QStringLiteral("border-left:%1;").arg(border);
            if (object.Frame.Top) style += QStringLiteral("border-top:%1;").arg(border);
            if (object.Frame.Right) style += QStringLiteral("border-right:%1;").arg(border);
            if (object.Frame.Bottom) style += QStringLiteral("border-bottom:%1;").arg(border);
            QString content;
            if (object.Kind == TObjectKind::Memo) {
                // Font size stays in points, as the template gives it. Any alignment other than
                // left or center becomes right.
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;text-align:%4;")
                             .arg(object.Font.Family.toHtmlEscaped())
                             .arg(object.Font.Size)
                             .arg(object.Color.name())
                             .arg(object.Align == THorizontalAlign::Left     ? QStringLiteral("left")
                                  : object.Align == THorizontalAlign::Center ? QStringLiteral("center")
                                                                             : QStringLiteral("right"));
                if (object.Font.Bold) style += QStringLiteral("font-weight:bold;");
                if (object.Font.Italic) style += QStringLiteral("font-style:italic;");
                content = Html(placed.Text);
            } else if (object.Kind == TObjectKind::CheckBox) {
                // Character entities for a checked or an empty box, chosen by the prepared Checked
                // value.
                content = placed.Checked ? QStringLiteral("&#9745;") : QStringLiteral("&#9744;");
            }
            // Pictures and shapes have no content here, so only their place, fill and borders
            // show.
            html += QStringLiteral("<div class=\"o\" style=\"%1\">%2</div>\n").arg(style, content);
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}
