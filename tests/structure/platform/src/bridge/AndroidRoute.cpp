// A route may test the platform.
bool android() { return engine::Platform::isAndroid(); }
