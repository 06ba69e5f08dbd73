#pragma once
// Stand-in: the type and name handlers of the debug information are not built
// yet; the output makes them with their level and pairs them.

class OgNameHandler;

class OgTypeHandler {
public:
    explicit OgTypeHandler(int level) : level_(level) {}
    int Level() const { return level_; }
    void AttachNameHandler(OgNameHandler* names) { names_ = names; }
    OgNameHandler* NameHandler() const { return names_; }

private:
    int level_;
    OgNameHandler* names_ = nullptr;
};

class OgNameHandler {
public:
    explicit OgNameHandler(OgTypeHandler& types) : types_(types) {}
    OgTypeHandler& TypeHandler() const { return types_; }

private:
    OgTypeHandler& types_;
};
