#include "app/granApp.h"

int main() {
    granApp* app = new granApp();
    app->Run();
    delete app;
    return 0;
}
