#include "CamerasDialog.h"

#include "CameraShots.h"
#include "IniFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QLineEdit* CameraEdit(QWidget* parent, const QString& name, int number, const QString& value, const QString& tip) {
    auto* edit = new QLineEdit(value, parent);
    edit->setObjectName(QStringLiteral("%1%2").arg(name).arg(number));
    edit->setToolTip(tip);
    return edit;
}

const TCameraSettings* StoredCamera(const std::vector<TCameraSettings>& cameras, int number) {
    for (const TCameraSettings& camera : cameras)
        if (camera.Number == number)
            return &camera;
    return nullptr;
}


} // namespace


TCamerasDialog::TCamerasDialog(IniFile& config, QWidget* parent) : QDialog(parent), Config(config), Stored(ReadCameras(config)) {
    setObjectName(QStringLiteral("CamerasDialog"));
    setWindowTitle(QStringLiteral("Камеры"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    for (int i = 0; i < TCameraSettings::kMaxCameras; ++i) {
        const int number = i + 1;
        const TCameraSettings* stored = StoredCamera(Stored, number);
        const TCameraSettings camera = stored ? *stored : TCameraSettings{};
        TCameraControls& controls = Controls[size_t(i)];
        controls.Box = new QGroupBox(QStringLiteral(" Камера %1 ").arg(number), this);
        controls.Box->setObjectName(QStringLiteral("CameraBox%1").arg(number));
        auto* form = new QFormLayout(controls.Box);
        controls.EnabledBox = new QCheckBox(QStringLiteral("снимать при фиксации"), controls.Box);
        controls.EnabledBox->setObjectName(QStringLiteral("EnabledBox%1").arg(number));
        controls.EnabledBox->setChecked(camera.Enabled);
        controls.NameEdit = CameraEdit(controls.Box, QStringLiteral("NameEdit"), number, camera.Name,
                                       QStringLiteral("как камеру называют подписи снимков: «Въезд», «Сзади»"));
        controls.UrlEdit = CameraEdit(controls.Box, QStringLiteral("UrlEdit"), number, camera.Url,
                                      QStringLiteral("адрес снимка JPEG, http:// или https://; пусто — камеры нет"));
        controls.UrlEdit->setPlaceholderText(QStringLiteral("http://192.168.1.64/snapshot.jpg"));
        controls.UrlEdit->setMinimumWidth(320);
        controls.UserEdit = CameraEdit(controls.Box, QStringLiteral("UserEdit"), number, camera.User,
                                       QStringLiteral("имя пользователя камеры; пусто — без входа"));
        controls.PasswordEdit = CameraEdit(controls.Box, QStringLiteral("PasswordEdit"), number, camera.Password,
                                           QStringLiteral("пароль записывается в config.ini; надёжнее файл пароля"));
        controls.PasswordEdit->setEchoMode(QLineEdit::Password);
        controls.PasswordFileEdit = CameraEdit(controls.Box, QStringLiteral("PasswordFileEdit"), number, camera.PasswordFile,
                                               QStringLiteral("файл с паролем в первой строке, доступный только владельцу "
                                                              "(chmod 600); если указан, пароль выше не используется"));
        controls.TimeoutBox = new QSpinBox(controls.Box);
        controls.TimeoutBox->setObjectName(QStringLiteral("TimeoutBox%1").arg(number));
        controls.TimeoutBox->setRange(100, 60000); // the bounds the station reads it within
        controls.TimeoutBox->setSingleStep(100);
        controls.TimeoutBox->setSuffix(QStringLiteral(" мс"));
        controls.TimeoutBox->setValue(camera.TimeoutMs);
        controls.TimeoutBox->setToolTip(QStringLiteral("сколько ждать снимок; не дождавшись, станция записывает взвешивание без него"));
        controls.FingerprintEdit = CameraEdit(controls.Box, QStringLiteral("FingerprintEdit"), number, camera.TrustFingerprint,
                                              QStringLiteral("SHA-256 сертификата камеры с https://, которому доверять, хотя "
                                                             "он не проходит проверку (самоподписанный)"));
        controls.AnswerLbl = new QLabel(controls.Box);
        controls.AnswerLbl->setObjectName(QStringLiteral("AnswerLbl%1").arg(number));
        controls.AnswerLbl->setWordWrap(true);
        controls.AnswerLbl->setTextInteractionFlags(Qt::TextSelectableByMouse); // a fingerprint in it is copied
        form->addRow(QString(), controls.EnabledBox);
        form->addRow(QStringLiteral("Название"), controls.NameEdit);
        form->addRow(QStringLiteral("Адрес снимка"), controls.UrlEdit);
        form->addRow(QStringLiteral("Пользователь"), controls.UserEdit);
        form->addRow(QStringLiteral("Пароль"), controls.PasswordEdit);
        form->addRow(QStringLiteral("Файл пароля"), controls.PasswordFileEdit);
        form->addRow(QStringLiteral("Ждать снимок"), controls.TimeoutBox);
        form->addRow(QStringLiteral("Доверять сертификату"), controls.FingerprintEdit);
        form->addRow(QStringLiteral("Проверка"), controls.AnswerLbl);
        grid->addWidget(controls.Box, i / 2, i % 2);
    }
    layout->addLayout(grid);

    NoteLbl = new QLabel(QStringLiteral("Станция читает камеры при запуске программы: изменения вступят в силу при "
                                        "следующем запуске. «Проверить» спрашивает снимок у каждой включённой камеры "
                                        "с введёнными сейчас значениями."),
                         this);
    NoteLbl->setObjectName(QStringLiteral("NoteLbl"));
    NoteLbl->setWordWrap(true);
    layout->addWidget(NoteLbl);

    auto* bottom = new QHBoxLayout();
    CheckBtn = new QPushButton(QStringLiteral("Проверить"), this);
    CheckBtn->setObjectName(QStringLiteral("CheckBtn"));
    CheckBtn->setToolTip(QStringLiteral("спросить снимок у каждой включённой камеры, ничего не записывая"));
    CheckBtn->setAutoDefault(false);
    bottom->addWidget(CheckBtn);
    bottom->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Сохранить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    connect(CheckBtn, &QPushButton::clicked, this, &TCamerasDialog::CheckClick);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (SaveSettings())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TCamerasDialog::~TCamerasDialog() = default;

std::vector<TCameraSettings> TCamerasDialog::Entered() const {
    std::vector<TCameraSettings> cameras;
    for (int i = 0; i < TCameraSettings::kMaxCameras; ++i) {
        const TCameraControls& controls = Controls[size_t(i)];
        TCameraSettings camera;
        if (const TCameraSettings* stored = StoredCamera(Stored, i + 1))
            camera = *stored; // what is not shown here (the size limit) stays as config.ini has it
        camera.Number = i + 1;
        camera.Enabled = controls.EnabledBox->isChecked();
        camera.Name = controls.NameEdit->text().trimmed();
        camera.Url = controls.UrlEdit->text().trimmed();
        camera.User = controls.UserEdit->text();
        camera.Password = controls.PasswordEdit->text();
        camera.PasswordFile = controls.PasswordFileEdit->text().trimmed();
        camera.TimeoutMs = controls.TimeoutBox->value();
        camera.TrustFingerprint = controls.FingerprintEdit->text().trimmed();
        cameras.push_back(camera);
    }
    return cameras;
}

void TCamerasDialog::CheckClick() {
    Shots.reset(); // answers to an earlier check, with other values, are not this one's
    std::vector<TCameraSettings> asked;
    for (const TCameraSettings& camera : Entered()) {
        if (camera.Url.isEmpty()) {
            SayAnswer(camera.Number, QString(), true);
        } else if (!camera.Enabled) {
            SayAnswer(camera.Number, QStringLiteral("выключена: не проверяется"), true);
        } else {
            SayAnswer(camera.Number, QStringLiteral("спрашиваем снимок…"), true);
            asked.push_back(camera);
        }
    }
    if (asked.empty()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Нет включённых камер с адресом снимка."));
        return;
    }
    Shots = std::make_unique<TCameraShots>(std::move(asked));
    connect(Shots.get(), &TCameraShots::Answered, this, &TCamerasDialog::ShowAnswer);
    Shots->Take(0);
}

void TCamerasDialog::ShowAnswer(const TSnapshot& snapshot) { SayAnswer(snapshot.Camera.Number, SnapshotSummary(snapshot), snapshot.Ok); }

void TCamerasDialog::SayAnswer(int number, const QString& text, bool good) {
    if (number < 1 || number > TCameraSettings::kMaxCameras)
        return;
    QLabel* label = Controls[size_t(number - 1)].AnswerLbl;
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, good ? QColor(0, 110, 0) : QColor(180, 0, 0));
    label->setPalette(palette);
}

bool TCamerasDialog::SaveSettings() {
    const std::vector<TCameraSettings> cameras = Entered();
    // a camera that is on and cannot work would fail at every weighing: said now, while the operator is here
    for (const TCameraSettings& camera : cameras) {
        if (!camera.Enabled || camera.Url.isEmpty())
            continue;
        if (const QString problem = CameraSettingsProblem(camera); !problem.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), QStringLiteral("Камера %1: %2.").arg(camera.Number).arg(problem));
            Controls[size_t(camera.Number - 1)].UrlEdit->setFocus();
            return false;
        }
    }
    bool written = true;
    for (const TCameraSettings& camera : cameras) {
        // a camera never set up gets no empty section; one set up before is written, an empty address turns it off
        if (camera.Url.isEmpty() && !Config.SectionExists(CameraSection(camera.Number)))
            continue;
        written = WriteCamera(Config, camera) && written;
    }
    if (!written)
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("Не удалось записать %1: проверьте права на папку настроек.").arg(Config.FileName()));
    return written;
}
