/*
 * Owns the five reference-book list views, each built over its own implementation object, and
 * builds the menu that opens them. Tractors and trailers share one view type and one
 * implementation type, and so do their models; they differ only by the class constant passed in.
 * The menu actions hold raw pointers to these views, so this object must outlive the menu bar it
 * fills.
 */
#include "ReferenceBooks.h"

#include "Driver.h"
#include "Model.h"
#include "ReferenceViews.h"
#include "Vehicle.h"

#include <QMenu>
#include <QMenuBar>

TReferenceBooks::TReferenceBooks()
    : Tractors(std::make_unique<TVehicleView>(std::make_unique<TVYKVehicleImpl>(kTractorClass))),
      Trailers(std::make_unique<TVehicleView>(std::make_unique<TVYKVehicleImpl>(kTrailerClass))),
      TractorModels(std::make_unique<TModelView>(std::make_unique<TVYKModelImpl>(kTractorClass))),
      TrailerModels(std::make_unique<TModelView>(std::make_unique<TVYKModelImpl>(kTrailerClass))),
      Drivers(std::make_unique<TDriverView>(std::make_unique<TVYKDriverImpl>())) {
    // Marks each of the five views top-level before any menu action can show one.
    for (TEntityView* book : std::initializer_list<TEntityView*>{Tractors.get(), Trailers.get(), TractorModels.get(),
                                                                 TrailerModels.get(), Drivers.get()})
        book->TopLevel = true;
}

TReferenceBooks::~TReferenceBooks() = default;

QMenu* TReferenceBooks::AddMenu(QMenuBar* menuBar) {
    QMenu* menu = menuBar->addMenu(QStringLiteral("&Справочники"));
    menu->setObjectName(QStringLiteral("ReferenceBooksMI"));
    const auto item = [](QMenu* into, const QString& text, const char* name, TEntityView* book) {
        QAction* action = into->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        // The action is the connection's context, so the connection goes away with the action;
        // book is a raw pointer that this object owns.
        QObject::connect(action, &QAction::triggered, action, [book] { book->ShowDictionary(); });
    };
    item(menu, QStringLiteral("&Тягачи"), "TractorsMI", Tractors.get());
    item(menu, QStringLiteral("&Прицепы"), "TrailersMI", Trailers.get());
    QMenu* models = menu->addMenu(QStringLiteral("&Модели"));
    models->setObjectName(QStringLiteral("ModelsMI"));
    item(models, QStringLiteral("модели &тягачей"), "TractorModelsMI", TractorModels.get());
    item(models, QStringLiteral("модели &прицепов"), "TrailerModelsMI", TrailerModels.get());
    item(menu, QStringLiteral("&Водители"), "DriversMI", Drivers.get());
    return menu;
}
