/*
 * Builds the about dialog at fixed pixel positions. The logo is drawn at run time rather than
 * loaded, and the version and web page come from build-time macros. The link label is hidden when
 * no web page was set.
 */
#include "AboutForm.h"

#include "Fonts.h"
#include "Version.h"

#include <QLabel>
#include <QPainter>

#ifndef VYK_HOMEPAGE
// An empty default lets a build without the macro compile; the link label is then hidden.
#define VYK_HOMEPAGE ""
#endif

QPixmap LogoPixmap(int size) {
    QPixmap pixmap(size, size);
    // Transparent first, so the corners outside the rounded square show the dialog behind.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x4e, 0x9a));
    painter.setPen(Qt::NoPen);
    // A corner radius of a sixth of the side: 5.5 px at 33.
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    QFont font(QStringLiteral("Tarvis"));
    // Integer arithmetic: size 33 gives 33 * 3 / 4 = 24 px.
    font.setPixelSize(size * 3 / 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("C"));
    return pixmap;
}

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("Информация о программе"));
    setFont(DesignFont(QStringLiteral("Tahoma"), 8));
    // The children below use absolute geometry chosen for this size.
    setFixedSize(333, 238);

    LogoImage = new QLabel(this);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setGeometry(16, 16, 33, 33);
    LogoImage->setPixmap(LogoPixmap(33));

    TitleLbl = new QLabel(QStringLiteral("Тарвис"), this);
    TitleLbl->setObjectName(QStringLiteral("TitleLbl"));
    TitleLbl->setFont(DesignFont(QStringLiteral("Tahoma"), 12, true));
    TitleLbl->setGeometry(64, 16, 253, 22);

    VersionLbl = new QLabel(QStringLiteral("версия ") + GetVersionString(), this);
    VersionLbl->setObjectName(QStringLiteral("VersionLbl"));
    VersionLbl->setGeometry(64, 40, 253, 16);

    DeveloperLbl = new QLabel(QStringLiteral("Станция весового контроля автотранспорта на статических поосных весах: "
                                             "взвешивание, журнал, справочники и карточки взвешивания.\n\n"
                                             "© Разработчики Тарвис"),
                              this);
    DeveloperLbl->setWordWrap(true);
    DeveloperLbl->setObjectName(QStringLiteral("DeveloperLbl"));
    DeveloperLbl->setGeometry(64, 72, 253, 110);
    DeveloperLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // a link label: blue, underlined, hand cursor; a click opens the page in the default browser
    const QString homepage = QStringLiteral(VYK_HOMEPAGE);
    // The escaped page serves both as the target and as the shown text.
    LinkLbl = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color: blue;\">%1</a>").arg(homepage.toHtmlEscaped()), this);
    LinkLbl->setObjectName(QStringLiteral("LinkLbl"));
    LinkLbl->setGeometry(64, 196, 253, 18);
    LinkLbl->setCursor(Qt::PointingHandCursor);
    LinkLbl->setOpenExternalLinks(true);
    // Hidden rather than left as an empty link.
    LinkLbl->setVisible(!homepage.isEmpty());
}
