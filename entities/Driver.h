#pragma once

#include "ReferenceEntity.h"

class TVYKDriver : public TEntity {
public:
    void TakeValues(const TEntity& from) override;
    int TypeCode() const override { return TYPE_DRIVER; }
    void Clear() override;
    // Surname, first name and patronymic separated by one blank each, also around empty parts.
    virtual QString FullName() const;

    QString Surname;
    QString FirstName;
    QString Patronymic;
};

class TVYKDriverImpl : public TVYKDriver, public TReferenceEntityImpl {
public:
    // What the row holds when this instance is stored as it is now.
    TStoredValues StoredValues() const;
    TVYKDriverImpl();

    bool Load(int id) override;
    void Save() override;
    // Refused (false) while a journal entry names the driver; true only when a row went.
    bool Delete(int id) override;
    bool DeleteChecked(int id, TDeleteCheck& check) override;
    TDeleteCheck CheckDelete(int id) override;
    std::unique_ptr<TEntity> CreateInstance() const override;
};
