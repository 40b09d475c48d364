// "Оформление" → "Камеры...": the four cameras edited, checked against a stand-in camera with the values as typed,
// written into config.ini, and the change audited without the passwords.
#include "AuditedSettingsFile.h"
#include "CameraSettings.h"
#include "CamerasDialog.h"
#include "IniFile.h"
#include "MainForm.h"
#include "Shift.h"
#include "StationSettingsDialog.h"

#include "CamsrvProcess.h"
#include "ModalWatcher.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One camera as typed into the dialog.
struct Typed {
    QString Name = {}, Url = {}, User = {}, Password = {};
    bool Enabled = true;
    int TimeoutMs = 2000;
    QString PasswordFile = {}, Fingerprint = {};
};

void Type(TCamerasDialog& dialog, int number, const Typed& camera) {
    TCamerasDialog::TCameraControls& controls = dialog.Controls[size_t(number - 1)];
    controls.NameEdit->setText(camera.Name);
    controls.UrlEdit->setText(camera.Url);
    controls.UserEdit->setText(camera.User);
    controls.PasswordEdit->setText(camera.Password);
    controls.PasswordFileEdit->setText(camera.PasswordFile);
    controls.TimeoutBox->setValue(camera.TimeoutMs);
    controls.EnabledBox->setChecked(camera.Enabled);
    controls.FingerprintEdit->setText(camera.Fingerprint);
}

QString Answer(const TCamerasDialog& dialog, int number) { return dialog.Controls[size_t(number - 1)].AnswerLbl->text(); }

// Clicks "Проверить" and waits until no camera is still being asked.
void Check(TCamerasDialog& dialog) {
    dialog.CheckBtn->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (int number = 1; number <= TCameraSettings::kMaxCameras; ++number)
                if (Answer(dialog, number).startsWith(QStringLiteral("спрашиваем")))
                    return false;
            return true;
        },
        15000));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The latest audit row of act: its before and after texts.
std::pair<QString, QString> LastAudit(const QString& act) {
    QSqlQuery audit(QSqlDatabase::database());
    audit.prepare(QStringLiteral("select before_text, after_text from audit where act = ? order by id desc"));
    audit.addBindValue(act);
    if (!audit.exec() || !audit.next())
        return {};
    return {audit.value(0).toString(), audit.value(1).toString()};
}

} // namespace

// "Проверить" asks each camera that is on with what is typed now, not what config.ini says, and puts each answer
// beside its camera: the size, kilobytes and time of a photo, or exactly why none came. A camera that is off is not
// asked; a second check takes the values as changed since.
TEST(CamerasDialog, TheCheckAsksWithTheTypedValuesAndSaysEachCamerasAnswer) {
    TCamsrvProcess camsrv;
    ASSERT_NE(camsrv.Port(), 0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config.ini"));
    IniFile config(path);
    ASSERT_TRUE(config.WriteString(QStringLiteral("camera1"), QStringLiteral("url"), camsrv.Url(QStringLiteral("fault=error"))));
    TCamerasDialog dialog(config);
    EXPECT_EQ(dialog.Controls[0].UrlEdit->text(), camsrv.Url(QStringLiteral("fault=error"))); // as config.ini has it
    const QString photo = QStringLiteral("^%1×%2, \\d+ КБ за \\d+ мс$");

    struct Case {
        Typed Camera;
        QString Expected; // a pattern of the answer
    };
    const QList<Case> cases = {
        {{QStringLiteral("Въезд"), camsrv.Url(QStringLiteral("size=640x360"))}, photo.arg(640).arg(360)},
        {{QStringLiteral("Сзади"), camsrv.Url(QStringLiteral("fault=error"))}, QStringLiteral("HTTP 500")},
        {{QStringLiteral("Весовщик"), camsrv.Url(QStringLiteral("auth=digest&size=320x240")), QStringLiteral("admin"),
          QStringLiteral("camera")},
         photo.arg(320).arg(240)},
        {{QStringLiteral("Выезд"), camsrv.Url(QStringLiteral("size=160x120")), {}, {}, false},
         QStringLiteral("^выключена: не проверяется$")},
    };
    for (int i = 0; i < cases.size(); ++i)
        Type(dialog, i + 1, cases[i].Camera);
    Check(dialog);
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(Answer(dialog, i + 1).contains(QRegularExpression(cases[i].Expected)))
            << "camera " << i + 1 << ": " << Answer(dialog, i + 1).toStdString();
    EXPECT_EQ(camsrv.Snapshots(), 2) << "the camera that is off was asked";

    // the password as typed again: refused now
    dialog.Controls[2].PasswordEdit->setText(QStringLiteral("не тот"));
    Type(dialog, 4, {}); // and a camera without an address says nothing
    Check(dialog);
    EXPECT_TRUE(Answer(dialog, 3).contains(QStringLiteral("HTTP 401"))) << Answer(dialog, 3).toStdString();
    EXPECT_TRUE(Answer(dialog, 4).isEmpty());
    EXPECT_TRUE(QRegularExpression(photo.arg(640).arg(360)).match(Answer(dialog, 1)).hasMatch());
    EXPECT_EQ(ReadAll(path).count("camera"), 1) << "a check writes nothing";
}

// "Сохранить" writes what was typed into the cameras' sections; a camera never set up gets none, one cleared keeps its
// section with no address, and what the dialog does not show stays. A camera that is on and cannot work is refused
// with the reason, and nothing is written.
TEST(CamerasDialog, SavingWritesTheSectionsAndRefusesACameraThatCannotWork) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[station]\nname=Весовая №3\n\n[camera1]\nurl=http://10.0.0.5/old.jpg\nmax_kb=900\n\n"
                   "[camera2]\nurl=http://10.0.0.6/snapshot.jpg\nname=Сзади\n");
    }
    IniFile config(path);
    TCamerasDialog dialog(config);
    const QString fingerprint = QStringLiteral("AB:CD:") + QString(60, u'0');
    Type(dialog, 1, {QStringLiteral("Въезд"), QStringLiteral("https://10.0.0.5/ISAPI/picture"), QStringLiteral("admin"),
                     QStringLiteral("секрет"), true, 3500, {}, fingerprint});
    Type(dialog, 2, {QStringLiteral("Сзади"), QString()}); // taken off
    Type(dialog, 3, {QStringLiteral("Ворота"), QStringLiteral("ftp://10.0.0.7/snap.jpg")});
    const QByteArray before = ReadAll(path);
    QString refusal;
    {
        ModalWatcher watcher([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                refusal = box->text();
        });
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    }
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Камера 3: адрес должен начинаться с http:// или https://"))) << refusal.toStdString();
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    Type(dialog, 3, {QStringLiteral("Ворота"), QStringLiteral("ftp://10.0.0.7/snap.jpg"), {}, {}, false}); // off: kept as typed
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const IniFile written(path);
    const std::vector<TCameraSettings> cameras = ReadCameras(written);
    ASSERT_EQ(cameras.size(), 2u); // camera 2 has no address now, camera 4 was never set up
    const TCameraSettings& first = cameras[0];
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(first.Name, QStringLiteral("Въезд"));
    EXPECT_EQ(first.Url, QStringLiteral("https://10.0.0.5/ISAPI/picture"));
    EXPECT_EQ(first.User, QStringLiteral("admin"));
    EXPECT_EQ(first.Password, QStringLiteral("секрет"));
    EXPECT_EQ(first.TimeoutMs, 3500);
    EXPECT_TRUE(first.Enabled);
    EXPECT_EQ(first.TrustFingerprint, fingerprint);
    EXPECT_EQ(first.MaxKilobytes, 900);
    EXPECT_EQ(cameras[1].Number, 3);
    EXPECT_FALSE(cameras[1].Enabled);
    EXPECT_TRUE(written.SectionExists(QStringLiteral("camera2")));
    EXPECT_TRUE(written.ReadString(QStringLiteral("camera2"), QStringLiteral("url"), QStringLiteral("?")).isEmpty());
    EXPECT_FALSE(written.SectionExists(QStringLiteral("camera4")));
    EXPECT_EQ(written.ReadString(QStringLiteral("station"), QStringLiteral("name"), QString()), QStringLiteral("Весовая №3"));
}

// A password in config.ini stays out of the audit: shown as ***, and marked where it changed; so does one written
// into a camera's address.
TEST(CamerasDialog, TheAuditedTextMasksPasswords) {
    const QString before = QStringLiteral("[camera1]\nurl=http://a/\npassword=старый\n[camera2]\npassword=второй\n"
                                          "[camera3]\npassword=\n");
    const QString after = QStringLiteral("[camera1]\nurl=http://a/\nPassword = новый\n[camera2]\npassword=второй\n"
                                         "[camera3]\npassword=\n");
    EXPECT_EQ(TAuditedSettingsFile::Masked(before),
              QStringLiteral("[camera1]\nurl=http://a/\npassword=***\n[camera2]\npassword=***\n[camera3]\npassword=\n"));
    EXPECT_EQ(TAuditedSettingsFile::Masked(after, before),
              QStringLiteral("[camera1]\nurl=http://a/\nPassword =*** (изменён)\n[camera2]\npassword=***\n[camera3]\npassword=\n"));
    // one written into the address
    EXPECT_EQ(TAuditedSettingsFile::Masked(QStringLiteral("[camera4]\nurl=https://admin:тайна@10.0.0.4/snap.jpg?a=b:c@d\n")),
              QStringLiteral("[camera4]\nurl=https://admin:***@10.0.0.4/snap.jpg?a=b:c@d\n"));
}

// The menu item opens the dialog for an administrator only; what it saves is in the audit as a settings change, as
// the station's own settings are, and neither names a camera's password.
TEST(CamerasDialog, TheMenuOpensItForAnAdministratorAndTheAuditKeepsNoPassword) {
    const TOperator tester = *TShift::Current().Operator();
    struct Restore {
        TOperator Who;
        ~Restore() { TShift::Current().Begin(Who); }
    } restore{tester};
    ProgramFolder folder;
    folder.CreateDatabase();
    folder.WriteFile(QStringLiteral("config/config.ini"), "[station]\nname=Весовая №3\n");
    std::unique_ptr<TMainForm> form;
    {
        ModalWatcher watcher;
        form = std::make_unique<TMainForm>(folder.Path());
    }
    ASSERT_TRUE(form->ReportsMenuItem->actions().contains(form->CamerasMI));

    QStringList seen;
    TShift::Current().Begin(TOperator{0, QStringLiteral("Старший"), TRole::Supervisor, true});
    {
        ModalWatcher watcher([&](QWidget* modal) { seen.append(modal->objectName()); });
        form->CamerasMI->trigger();
    }
    EXPECT_EQ(seen, QStringList{QStringLiteral("refusedAct")});
    TShift::Current().Begin(tester);

    {
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dialog = qobject_cast<TCamerasDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->NoteLbl->text().isEmpty());
            Type(*dialog, 1, {QStringLiteral("Въезд"), QStringLiteral("http://10.0.0.5/snapshot.jpg"), QStringLiteral("admin"),
                              QStringLiteral("секрет-1")});
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        });
        form->CamerasMI->trigger();
    }
    const QString config = QString::fromUtf8(folder.ReadFile(QStringLiteral("config/config.ini")));
    EXPECT_TRUE(config.contains(QStringLiteral("password=секрет-1"))) << config.toStdString();
    auto [was, now] = LastAudit(QStringLiteral("настройки станции"));
    EXPECT_FALSE(was.contains(QStringLiteral("[camera1]"))) << was.toStdString();
    EXPECT_TRUE(now.contains(QStringLiteral("url=http://10.0.0.5/snapshot.jpg"))) << now.toStdString();
    EXPECT_TRUE(now.contains(QStringLiteral("password=*** (изменён)"))) << now.toStdString();
    EXPECT_FALSE(now.contains(QStringLiteral("секрет")));

    {
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dialog = qobject_cast<TStationSettingsDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->NameEdit->setText(QStringLiteral("Весовая №4"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        });
        form->StationSettings->trigger();
    }
    std::tie(was, now) = LastAudit(QStringLiteral("настройки станции"));
    EXPECT_TRUE(now.contains(QStringLiteral("name=Весовая №4"))) << now.toStdString();
    EXPECT_TRUE(now.contains(QStringLiteral("password=***\n"))) << now.toStdString();
    EXPECT_FALSE(was.contains(QStringLiteral("секрет")) || now.contains(QStringLiteral("секрет")));
}
