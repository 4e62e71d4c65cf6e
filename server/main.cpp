// quorvia-service: the reference tutoring service. See server/README.md.
#include <iostream>
#include <string>
#include <vector>

#include "service/CommandLine.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return quorvia::service::runMain(args, std::cout, std::cerr);
}
