#pragma once

#include <memory>

class QMenu;
class QMenuBar;
class TDriverView;
class TModelView;
class TVehicleView;

// The reference books as the main menu offers them ("Справочники"): tractors, trailers, their models and drivers,
// each a list window in browse mode at the root of the navigator, where rows are added, edited and deleted.
class TReferenceBooks {
public:
    TReferenceBooks();
    ~TReferenceBooks();

    // Adds the menu "Справочники" to menuBar.
    QMenu* AddMenu(QMenuBar* menuBar);

    std::unique_ptr<TVehicleView> Tractors, Trailers;
    std::unique_ptr<TModelView> TractorModels, TrailerModels;
    std::unique_ptr<TDriverView> Drivers;
};
