#pragma once

#include <memory>

class QMenu;
class QMenuBar;
class TVYKDriverImpl;
class TVYKModelImpl;
class TVYKVehicleImpl;

// The reference books as the main menu offers them ("Справочники"): tractors, trailers, their models and drivers,
// each a list window in browse mode at the root of the navigator, where rows are added, edited and deleted.
class TReferenceBooks {
public:
    TReferenceBooks();
    ~TReferenceBooks();

    // Adds the menu "Справочники" to menuBar.
    QMenu* AddMenu(QMenuBar* menuBar);

    std::unique_ptr<TVYKVehicleImpl> Tractors, Trailers;
    std::unique_ptr<TVYKModelImpl> TractorModels, TrailerModels;
    std::unique_ptr<TVYKDriverImpl> Drivers;
};
