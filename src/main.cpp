#include "application/startup.h"

int main(int argc, char* argv[])
{
    return talvero::app::start_program(argc, argv);
}
