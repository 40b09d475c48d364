#pragma once

#include "ReferenceEntity.h"

// Model classes: below 200 a tractor model, 200 and above a trailer model.
constexpr int kTractorClass = 100;
constexpr int kTrailerClass = 200;
inline bool IsTrailerClass(int modelClass) { return modelClass >= kTrailerClass; }

// A vehicle model; its class tells tractors from trailers.
class TVYKModel : public TEntity {
public:
    void TakeValues(const TEntity& from) override;
    int TypeCode() const override { return TYPE_MODEL; }
    // Empties the names and keeps the kind: Class becomes 200 for a trailer model, else 100.
    void Clear() override;

    int Class = kTractorClass;
    QString ModelName;  // identifying name, upper case
    QString PrintLabel; // as printed on documents
    int UnladenWeight = 0;
};

class TVYKModelImpl : public TVYKModel, public TReferenceEntityImpl {
public:
    // What the row holds when this instance is stored as it is now.
    TStoredValues StoredValues() const;
    explicit TVYKModelImpl(int modelClass = kTractorClass);

    bool Load(int id) override;
    // Refused with TDuplicateError when another model of the same kind has the name (letter case and blanks
    // around it aside).
    void Save() override;
    // Refused (false) while a vehicle uses the model.
    bool Delete(int id) override;
    bool DeleteChecked(int id, TDeleteCheck& check) override;
    TDeleteCheck CheckDelete(int id) override;
    std::unique_ptr<TEntity> CreateInstance() const override;
};

