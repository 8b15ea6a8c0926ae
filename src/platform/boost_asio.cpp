// Boost.Asio's compiled part, once for the whole program. Everything built on `platform`
// compiles with BOOST_ASIO_SEPARATE_COMPILATION, so its own files parse and generate only
// Asio's declarations and the templates they use.
#include <boost/asio/impl/src.hpp>
