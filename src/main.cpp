#include "application/startup.h"

int main(int argc, char* argv[])
{
    return talvero::application::start_program(argc, argv);
}
