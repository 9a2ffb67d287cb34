// A scene that tests the platform itself.
bool showsBack() { return engine::Platform::isAndroid(); }
